#include "platform/audio/AudioSystem.h"

#include "platform/audio/AudioTestSupport.h"
#include "platform/Engine.h"
#include "platform/Time.h"
#include "platform/input/Keyboard.h"
#include "platform/audio/AudioSettings.h"
#include "platform/audio/MusicBed.h"
#include "platform/audio/SoundClip.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sb {
namespace {

using test::SampleTap;
using test::Span;

constexpr size_t FrameSamples = AudioSystem::SampleRate / 60; // 800 on the headless clock

// A bare engine with the loopback output; the mix goes to `tap`, frame by frame.
class AudioFixture : public ::testing::Test {
protected:
    AudioFixture() : audio(AudioSystem::Install(engine, AudioSystem::Output::Loopback)) {
        audio.Configure(&settings);
        audio.AddTap(tap);
    }
    // Members are destroyed in reverse order, the tap first, so it is detached here while the
    // audio system can still be reached.
    ~AudioFixture() override { audio.RemoveTap(tap); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step(1.0 / 60);
    }
    // A steady tone: its zero crossings tell its pitch, its length how fast it played.
    static void Tone(SoundClip& c, AudioGroup group, bool timeScaled) {
        c.wave = SoundWave::Sine;
        c.frequency = c.frequencyEnd = 1000;
        // Attack, sustain and decay add up to 0.204 s, about 12 frames. Even at half pitch the
        // 0.408 s fit well within the 60 frames PlayAndListen steps.
        c.attack = 0.002f;
        c.sustain = 0.2f;
        c.decay = 0.002f;
        c.volume = 0.5f;
        c.spatial = false;
        c.group = group;
        c.timeScaled = timeScaled;
    }
    // Plays `clip` once at this time scale; the span of the frames it sounded in.
    Span PlayAndListen(const SoundClip& clip, float timeScale) {
        Time::SetTimeScale(timeScale);
        Frames(1); // the audio hears the scale at its step, before the play
        // Taken after the settling frame, so the span starts exactly where the play does.
        const size_t from = tap.Frames();
        audio.Play(clip);
        Frames(60);
        return Span{tap, from, tap.Frames()};
    }

    // Must be declared before audio, whose initializer passes the engine to Install.
    Engine engine;
    AudioSettings settings;
    AudioSystem& audio;
    SampleTap tap;
};

TEST_F(AudioFixture, LoopbackRendersExactlyTheFrameClocksSamples) {
    ASSERT_TRUE(audio.IsOpen()) << audio.Problem();
    Frames(60);
    // One second: 60 steps of 800 samples make 48000, counted both by the system and by the tap.
    EXPECT_EQ(audio.FramesRendered(), 60 * FrameSamples);
    EXPECT_EQ(tap.Frames(), 60 * FrameSamples);
    EXPECT_EQ(Span(tap, 0, tap.Frames()).Peak(), 0.0f) << "nothing played, nothing heard";
}

// World sounds follow the time scale down to the data's floor; UI sounds and sounds marked
// unscaled (the aim tone) never do.
TEST_F(AudioFixture, SlowedWorldSoundsPlayLowerAndLongerByThePitchFactorOthersNever) {
    ASSERT_TRUE(audio.IsOpen()) << audio.Problem();
    settings.pitchFloor = 0.5f;
    struct Case {
        const char* name;
        AudioGroup group;
        bool timeScaled;
        float timeScale;
        float factor; // expected pitch factor
    };
    const Case cases[] = {
        {"world sound, time at a tenth: the floor", AudioGroup::Effects, true, 0.1f, 0.5f},
        {"world sound, time at 0.7: the scale", AudioGroup::Effects, true, 0.7f, 0.7f},
        {"ui sound, time at a tenth", AudioGroup::Ui, true, 0.1f, 1.0f},
        {"unscaled effect, time at a tenth", AudioGroup::Effects, false, 0.1f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundClip clip;
        Tone(clip, c.group, c.timeScaled);
        const Span normal = PlayAndListen(clip, 1);
        const Span slowed = PlayAndListen(clip, c.timeScale);
        const double rate = slowed.CrossingsPerSecond() / normal.CrossingsPerSecond();
        // At a factor of 0.5 the slowed play has half the crossings, 1000 a second, and lasts
        // twice as long, 0.408 s against 0.204 s.
        const double length = double(slowed.End() - slowed.Onset()) / double(normal.End() - normal.Onset());
        EXPECT_NEAR(normal.CrossingsPerSecond(), 2000, 2000 * 0.05) << "a 1 kHz tone crosses zero 2000 times a second";
        EXPECT_NEAR(rate, c.factor, c.factor * 0.05);
        EXPECT_NEAR(length, 1 / c.factor, 0.05 / c.factor);
    }
    Time::SetTimeScale(1);
}

// Between frames the pitch and the music's treatment follow the scale as eased, frame by frame.
TEST_F(AudioFixture, SlowMotionFollowsTheEasedScaleEveryFrame) {
    settings.pitchFloor = 0.3f;
    settings.fullSlowTimeScale = 0.1f;
    settings.musicSlowGain = 0.5f;
    settings.musicSlowHighGain = 0.1f;
    // Eases down to the full slow scale and back up. 0.55 and 1 occur on both sides, so a result
    // that depended on the direction would fail.
    const float scales[] = {1, 0.775f, 0.55f, 0.325f, 0.1f, 0.55f, 1};
    for (float s : scales) {
        Time::SetTimeScale(s);
        Frames(1);
        // How deep the slow motion is: 0 at scale 1 and 1 at fullSlowTimeScale, as 0.9 is 1 - 0.1.
        // At scale 0.55 it is 0.5, so the music gain is 1 - 0.5 * 0.5 = 0.75 and the gain of its
        // highs 1 - 0.9 * 0.5 = 0.55.
        const float slow = (1 - s) / 0.9f;
        // The pitch equals the scale down to 0.325; at 0.1 the floor holds it at 0.3.
        EXPECT_FLOAT_EQ(audio.WorldPitch(), std::max(s, 0.3f)) << "scale " << s;
        EXPECT_NEAR(audio.MusicSlowGain(), 1 - 0.5f * slow, 1e-5f) << "scale " << s;
        EXPECT_NEAR(audio.MusicSlowHighGain(), 1 - 0.9f * slow, 1e-5f) << "scale " << s;
    }
    Time::SetTimeScale(1);
}

TEST_F(AudioFixture, AHundredOverlappingBlastsStealTheOldestVoicesAndStayUnderFullScale) {
    ASSERT_TRUE(audio.IsOpen()) << audio.Problem();
    SoundClip blast;
    blast.wave = SoundWave::Noise;
    blast.frequency = 700;
    blast.frequencyEnd = 60;
    blast.attack = 0;
    blast.sustain = 0.1f;
    blast.punch = 1.5f;
    blast.decay = 0.8f;
    blast.volume = 1;
    blast.spatial = false;
    const size_t from = tap.Frames();
    for (int i = 0; i < 100; ++i) {
        const AudioVoice v = audio.Play(blast);
        ASSERT_TRUE(v) << "play " << i << " found no voice";
        EXPECT_TRUE(audio.IsPlaying(v));
    }
    // No frame is stepped between the plays, so none can have ended: each play beyond the voice
    // count must have taken a busy voice.
    EXPECT_EQ(audio.Stolen(), 100 - audio.VoiceCount());
    EXPECT_EQ(audio.BusyVoices(), audio.VoiceCount());
    // The clip lasts 0.1 + 0.8 = 0.9 s, or 54 frames, so 90 frames take in the whole pile.
    Frames(90);
    const Span heard{tap, from, tap.Frames()};
    EXPECT_GT(heard.Rms(), 0.01) << "the pile of blasts is heard";
    EXPECT_LE(heard.Peak(), 1.0f) << "never past 0 dBFS";
    Frames(30);
    EXPECT_EQ(audio.BusyVoices(), 0u) << "ended plays give their voices back";
}

TEST_F(AudioFixture, PlaysOfAStaggeredClipInOneFrameStartTheStaggerApart) {
    ASSERT_TRUE(audio.IsOpen()) << audio.Problem();
    SoundClip click;
    Tone(click, AudioGroup::Effects, true);
    click.sustain = 0.01f;
    click.stagger = 0.05f;
    const size_t from = tap.Frames();
    for (int i = 0; i < 3; ++i) audio.Play(click);
    Frames(30);
    // Each play is 0.014 s long and they begin 0.05 s apart: three separate onsets.
    const size_t step = static_cast<size_t>(0.05 * AudioSystem::SampleRate);
    // Onset and End are positions in the whole tap, not offsets into the span, hence the
    // comparisons with from. At 800 samples a frame, the step of 0.05 s is three frames or 2400
    // samples.
    const size_t first = Span{tap, from, from + step}.Onset();
    EXPECT_LT(first, from + step / 10) << "the first plays at once";
    for (size_t k = 0; k < 3; ++k) {
        const Span window{tap, from + k * step, from + (k + 1) * step};
        EXPECT_EQ(window.Onset(), first + k * step) << "play " << k << " starts exactly the stagger after the last";
        EXPECT_LT(window.End(), from + k * step + step / 2) << "and is over before the next";
    }
}

TEST_F(AudioFixture, AClipsMinIntervalDropsPlaysTooCloseTogether) {
    ASSERT_TRUE(audio.IsOpen()) << audio.Problem();
    SoundClip thud;
    Tone(thud, AudioGroup::Effects, true);
    thud.minInterval = 0.1f;
    EXPECT_TRUE(audio.Play(thud));
    EXPECT_FALSE(audio.Play(thud)) << "the same frame";
    Frames(3);
    EXPECT_FALSE(audio.Play(thud)) << "0.05 s later";
    // Seven frames after the first play, about 0.117 s. This also shows that a dropped play does
    // not restart the interval: counted from the one refused at 0.05 s, only 0.067 s would have
    // passed.
    Frames(4);
    EXPECT_TRUE(audio.Play(thud)) << "past 0.1 s";
}

TEST_F(AudioFixture, GroupVolumesAndMuteScaleWhatIsHeard) {
    ASSERT_TRUE(audio.IsOpen()) << audio.Problem();
    SoundClip ui;
    Tone(ui, AudioGroup::Ui, false);
    audio.SetMasterVolume(1);
    audio.SetVolume(AudioGroup::Ui, 1);
    const double full = PlayAndListen(ui, 1).Rms();
    audio.SetVolume(AudioGroup::Ui, 0.5f);
    const double half = PlayAndListen(ui, 1).Rms();
    audio.SetVolume(AudioGroup::Effects, 0);
    EXPECT_NEAR(PlayAndListen(ui, 1).Rms(), half, half * 0.02) << "another group's volume leaves it alone";
    audio.SetMuted(true);
    const double muted = PlayAndListen(ui, 1).Rms();
    EXPECT_NEAR(half / full, 0.5, 0.02);
    // Exactly zero, because muting has to silence the mix and not merely lower it.
    EXPECT_EQ(muted, 0.0);
}

TEST_F(AudioFixture, TheMusicBedLoopsAndIsLoweredWhileTimeIsSlowed) {
    ASSERT_TRUE(audio.IsOpen()) << audio.Problem();
    MusicBed bed;
    bed.tempo = 120;
    bed.bars = 1; // a 2 s loop
    MusicLayer layer;
    layer.wave = SoundWave::Saw;
    layer.notes = {0, 4, 2, 7};
    // Four notes of one beat each, 0.5 s at this tempo, fill the 2 s bar.
    layer.stepBeats = 1;
    layer.release = 0.5f;
    bed.layers = {layer};
    settings.musicSlowGain = 0.5f;
    settings.fullSlowTimeScale = 0.1f;
    audio.PlayMusic(&bed);
    Frames(240); // two loops
    EXPECT_TRUE(audio.MusicPlaying());
    Frames(120);
    // The last 120 frames are 2 s, one whole loop, so the level takes in every note.
    const double normal = Span{tap, tap.Frames() - 120 * FrameSamples, tap.Frames()}.Rms();
    // This is fullSlowTimeScale, so the music is at its full slow gain of 0.5; the bound of 0.55
    // below leaves a small margin above that.
    Time::SetTimeScale(0.1f);
    Frames(120);
    const double slowed = Span{tap, tap.Frames() - 120 * FrameSamples, tap.Frames()}.Rms();
    Time::SetTimeScale(1);
    EXPECT_GT(normal, 0.01);
    EXPECT_LT(slowed, normal * 0.55) << "half the level, and the highs taken away";
}

// A pause as the engine gives it, heard on the loopback: the world's sounds (an effect in flight
// and a loop) hold where they are and one played during the pause waits for the world; a UI click
// is heard when it is pressed. Past the pause the run sounds as one never paused: its samples are
// the plain run's, shifted by the pause.
TEST(AudioPauseTest, TheWorldsSoundsHoldWhilePausedAndGoOnWhereTheyWere) {
    constexpr int Before = 10, PausedFrames = 90, After = 60;
    struct Run {
        std::vector<float> samples;
        size_t pauseFrom = 0, pauseTo = 0; // sample frames of the pause (paused run)
        size_t clickOnsetFrame = 0;        // the paused frame the click was pressed in
    };
    auto tone = [](SoundClip& c, float hz, float seconds, AudioGroup group) {
        c.wave = SoundWave::Sine;
        c.frequency = c.frequencyEnd = hz;
        c.attack = 0.002f;
        c.sustain = seconds;
        c.decay = 0.002f;
        c.volume = 0.2f;
        c.spatial = false;
        c.group = group;
    };
    SoundClip effect, loop, late, click;
    tone(effect, 1000, 0.5f, AudioGroup::Effects);
    tone(loop, 300, 0.25f, AudioGroup::Effects);
    loop.loop = true;
    tone(late, 600, 0.2f, AudioGroup::Effects);
    tone(click, 2000, 0.02f, AudioGroup::Ui);
    auto run = [&](bool pause) {
        Run r;
        Engine engine;
        AudioSettings settings;
        AudioSystem& audio = AudioSystem::Install(engine, AudioSystem::Output::Loopback);
        audio.Configure(&settings);
        SampleTap tap;
        audio.AddTap(tap);
        auto frames = [&](int n) {
            for (int i = 0; i < n; ++i) engine.Step(1.0 / 60);
        };
        frames(1);
        audio.Play(effect);
        const AudioVoice held = audio.Play(loop);
        frames(Before);
        if (pause) {
            engine.Pause();
            r.pauseFrom = tap.Frames();
            for (int f = 0; f < PausedFrames; ++f) {
                if (f == 30) {
                    r.clickOnsetFrame = tap.Frames();
                    audio.Play(click);
                }
                if (f == 40) audio.Play(late); // sent during the pause: plays when the world goes on
                frames(1);
                EXPECT_TRUE(audio.WorldHeld());
                EXPECT_TRUE(audio.IsPlaying(held)) << "a held loop keeps its voice";
            }
            r.pauseTo = tap.Frames();
            EXPECT_EQ(r.pauseTo - r.pauseFrom, PausedFrames * FrameSamples) << "the pause is heard, on the UI's time";
            engine.Resume();
        } else {
            audio.Play(late);
        }
        frames(After);
        EXPECT_FALSE(audio.WorldHeld());
        audio.RemoveTap(tap);
        r.samples = std::move(tap.samples);
        return r;
    };
    const Run plain = run(false), paused = run(true);
    SampleTap p, q;
    p.samples = plain.samples;
    q.samples = paused.samples;
    const size_t at = Before * FrameSamples + FrameSamples; // the first sample of the pause
    ASSERT_EQ(paused.pauseFrom, at);
    // The pause: silent but for the click, which sounds in the frame it was pressed in.
    const Span pauseSpan{q, paused.pauseFrom, paused.pauseTo};
    const Span clickFrame{q, paused.clickOnsetFrame, paused.clickOnsetFrame + FrameSamples};
    EXPECT_LT(Span(q, paused.pauseFrom + 240, paused.clickOnsetFrame).Peak(), 1e-4f)
        << "the effect and the loop hold (a few milliseconds of fade aside)";
    EXPECT_GT(clickFrame.Peak(), 0.05f) << "the click is heard when pressed";
    EXPECT_NEAR(clickFrame.CrossingsPerSecond(), 4000, 4000 * 0.05) << "and it is the click";
    EXPECT_LT(Span(q, paused.clickOnsetFrame + 3 * FrameSamples, paused.pauseTo).Peak(), 1e-4f)
        << "the late play waits for the world";
    EXPECT_GT(pauseSpan.Peak(), 0.05f);
    // After: the plain run's samples, from where the pause took them up, to the bit once OpenAL
    // Soft's millisecond of fade (its guard against a click when a source stops and starts) is by.
    ASSERT_EQ(q.Frames() - paused.pauseTo, p.Frames() - at);
    constexpr size_t Fade = AudioSystem::SampleRate / 500; // 2 ms
    size_t differ = 0;
    for (size_t f = Fade; f < p.Frames() - at; ++f) differ += p.samples[2 * (at + f)] != q.samples[2 * (paused.pauseTo + f)];
    EXPECT_EQ(differ, 0u) << "the sounds go on where they were, the late one starting with the world";
    EXPECT_GT(Span(p, at + Fade, p.Frames()).Rms(), 0.05) << "and there was something to hear";
}

// The music goes on under a pause, ducked and muffled, eased in over the data's fade, and comes
// back after it. Without the focus (the game in the background) nothing at all is heard.
TEST_F(AudioFixture, ThePausedMusicIsDuckedAndTheUnfocusedGameSilent) {
    ASSERT_TRUE(audio.IsOpen()) << audio.Problem();
    MusicBed bed;
    bed.tempo = 120;
    bed.bars = 1;
    MusicLayer layer;
    layer.wave = SoundWave::Saw;
    layer.notes = {0, 4, 2, 7};
    layer.stepBeats = 0.25f;
    layer.release = 0.2f;
    bed.layers = {layer};
    settings.pausedMusicGain = 0.25f;
    settings.pausedMusicHighGain = 0.2f;
    settings.pauseFadeSeconds = 0.25f;
    audio.PlayMusic(&bed);
    auto lastRms = [&](int frames) { return Span{tap, tap.Frames() - frames * FrameSamples, tap.Frames()}.Rms(); };
    Frames(240);
    const double normal = lastRms(120);
    engine.Pause();
    Frames(8);
    EXPECT_GT(audio.PauseDuck(), 0.3f);
    EXPECT_LT(audio.PauseDuck(), 0.7f) << "eased in, not at once";
    Frames(232);
    EXPECT_EQ(audio.PauseDuck(), 1.0f);
    const double ducked = lastRms(120);
    EXPECT_LT(ducked, normal * 0.25) << "a quarter of the level, the highs taken away";
    EXPECT_GT(ducked, normal * 0.05) << "still heard";
    Keyboard::LoseFocus();
    Frames(60);
    EXPECT_LT(lastRms(59), 1e-4) << "in the background nothing plays (OpenAL Soft's -100 dB floor aside)";
    Keyboard::GainFocus();
    engine.Resume();
    Frames(240);
    EXPECT_EQ(audio.PauseDuck(), 0.0f);
    EXPECT_NEAR(lastRms(120), normal, normal * 0.1) << "the music is back after the pause";
}

// Uses no fixture, because the fixture would install an audio system. An engine alone leaves
// Current null and must still step.
TEST(AudioSystemTest, WithoutAnAudioSystemTheRunIsSilentAndSafe) {
    Engine engine;
    EXPECT_EQ(AudioSystem::Current(), nullptr);
    engine.Step(1.0 / 60);
}

} // namespace
} // namespace sb
