#pragma once
#include "platform/EngineSystem.h"
#include "platform/EngineSystems.h"
#include "platform/audio/SoundClip.h"
#include "platform/math/Math.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace sb {

class AudioSettings;
class Engine;
class MusicBed;

// Hears the mixed output as it is rendered on the frame clock: interleaved stereo floats at
// AudioSystem::SampleRate. The WAV writer, the window's copy to the sound card and tests are taps.
class AudioTap {
public:
    virtual ~AudioTap() = default;
    virtual void OnSamples(std::span<const float> stereo) = 0;
};

// One play, for sounds held and changed while they last (the aim tone). Reads as nothing once
// its voice has been given to another play.
struct AudioVoice {
    uint32_t index = UINT32_MAX;
    uint32_t generation = 0;
    explicit operator bool() const { return index != UINT32_MAX; }
};

// The game's sound over OpenAL Soft, as the engine system after the late updates (frame step 9):
// sources pooled at start (no allocation per sound), one shared buffer per sound, the listener
// on the main camera, 3D world sounds with a gentle roll-off, 2D UI sounds, volumes per group.
// World sounds follow the time scale (pitch, with a floor); the music bed is lowered and
// low-passed while time is slowed (EFX); UI sounds and unscaled sounds are never slowed.
//
// While the engine is paused (Time::Paused) the world's sounds (every group but Ui) hold where
// they are, and one played meanwhile waits; all of them go on from there at the first world frame
// after, on the world's own clock, so a run paused and resumed sounds, past the pause, as one never
// paused. UI sounds play on, and the music is ducked (the settings' pausedMusicGain and highs,
// eased in and out over pauseFadeSeconds). While the game has lost the focus (Keyboard::HasFocus:
// window or page in the background, app in the background) nothing at all is heard.
//
// Output: Loopback renders the mix on the caller's thread, in step with the engine's real time
// (ALC_SOFT_loopback), so the same run always gives the same samples: headless runs, tests, and
// the window when it keeps a copy. Device plays on the default device, mixed on OpenAL Soft's
// own thread. When neither can be opened the system is silent (Problem() says why) and every
// call is still safe.
class AudioSystem final : public EngineSystem {
public:
    static constexpr int SampleRate = SoundClip::SampleRate;
    enum class Output { Loopback, Device };

    explicit AudioSystem(Output output);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // The current engine's audio, or null when the run has none.
    static AudioSystem* Current();
    static AudioSystem& Install(Engine& engine, Output output);

    bool IsOpen() const { return context_ != nullptr; }
    Output GetOutput() const { return output_; }
    // One line for the player when no sound could be opened; empty otherwise.
    const std::string& Problem() const { return problem_; }

    // Settings from data (roll-off, slow motion, voices, default volumes, music). Null: defaults.
    void Configure(const AudioSettings* settings);
    const AudioSettings& Settings() const;

    // Renders a sound's buffer now (load time) rather than at its first play.
    void Prepare(const SoundClip& clip);
    struct PlayOptions {
        Vec3 position{0};
        float gain = 1;
        float pitch = 1;
    };
    // Starts a play (a spatial clip at `position`); the oldest unlooped play gives way when every
    // voice is busy. Empty when a clip's minInterval drops it or nothing is open.
    AudioVoice Play(const SoundClip& clip, const PlayOptions& options);
    AudioVoice Play(const SoundClip& clip) { return Play(clip, PlayOptions{}); }
    void Stop(AudioVoice voice);
    bool IsPlaying(AudioVoice voice) const;
    void SetPitch(AudioVoice voice, float pitch);
    void SetGain(AudioVoice voice, float gain);

    // The looping music bed (null stops it). Rendered once per bed.
    void PlayMusic(const MusicBed* bed);
    bool MusicPlaying() const;

    void SetVolume(AudioGroup group, float volume);
    float Volume(AudioGroup group) const { return volumes_[static_cast<size_t>(group)]; }
    void SetMasterVolume(float volume);
    float MasterVolume() const { return master_; }
    void SetMuted(bool muted);
    bool Muted() const { return muted_; }

    // Loopback output goes to every tap, in the order added.
    void AddTap(AudioTap& tap);
    void RemoveTap(AudioTap& tap);

    // What slow motion does now: the pitch factor of world sounds, the music's level and highs.
    float WorldPitch() const { return worldPitch_; }
    float MusicSlowGain() const { return musicGain_; }
    float MusicSlowHighGain() const { return musicHighGain_; }
    // How far the pause's duck of the music has come: 0 playing, 1 ducked in full.
    float PauseDuck() const { return duck_; }
    // Whether the world's sounds are holding for a pause.
    bool WorldHeld() const { return worldPaused_; }

    // Bookkeeping, for tests and the benchmark.
    size_t VoiceCount() const;
    size_t BusyVoices() const;
    uint64_t Stolen() const { return stolen_; }
    uint64_t FramesRendered() const { return rendered_; }
    double MixSeconds() const { return mixSeconds_; }     // spent inside OpenAL Soft's mixer
    double UpdateSeconds() const { return updateSeconds_; } // the rest of the frame's audio work

    void AfterUpdates(float frameTime, float realFrameTime) override;
    void WhilePaused(float uiFrameTime) override;

private:
    struct Voice;
    struct ClipBuffer;
    struct Al;

    void OpenLoopback();
    void OpenDevice();
    void CreatePool(int count);
    void DestroyPool();
    ClipBuffer* BufferFor(const SoundClip& clip);
    Voice* Get(AudioVoice v);
    const Voice* Get(AudioVoice v) const;
    Voice& TakeVoice();
    void Release(Voice& v);
    void ApplyGain(const Voice& v) const;
    void ApplyPitch(const Voice& v) const;
    float EffectivePitch(const Voice& v) const;
    void ApplyMusic();
    void ApplyListener();
    void ApplySlowMotion(float timeScale);
    double Now() const;
    double NowFor(bool world) const;
    void FollowPause();
    void BeginPause();
    void EndPause();
    void EaseDuck(float seconds, bool in);
    void ReleaseEnded();
    void ApplyFocus();
    void ApplyListenerGain();
    void StartDue(uint64_t untilFrame);
    void RenderFrames(uint64_t frames);
    void CatchUp(uint64_t loopbackDue);

    Output output_;
    std::string problem_;
    void* device_ = nullptr;  // ALCdevice
    void* context_ = nullptr; // ALCcontext
    std::unique_ptr<Al> al_;
    std::unique_ptr<AudioSettings> defaults_;
    const AudioSettings* settings_ = nullptr;
    std::vector<Voice> voices_;
    std::unordered_map<const SoundClip*, ClipBuffer> buffers_;
    std::unordered_map<const MusicBed*, uint32_t> musicBuffers_;
    std::vector<float> scratch_;
    std::vector<AudioTap*> taps_;
    uint32_t musicSource_ = 0;
    uint32_t musicFilter_ = 0;
    const MusicBed* music_ = nullptr;
    std::array<float, static_cast<size_t>(AudioGroup::Count)> volumes_{1, 1, 1};
    float master_ = 1;
    bool muted_ = false;
    float worldPitch_ = 1;
    float musicGain_ = 1;
    float musicHighGain_ = 1;
    uint64_t serial_ = 0;
    uint64_t stolen_ = 0;
    uint64_t rendered_ = 0;
    size_t pending_ = 0;
    // The pause: the world's sounds hold from pauseStart_ (the mix's clock, s; pauseStartFrame_
    // in rendered samples on the loopback) for pauseSeconds_ of the UI's time so far; the spans of
    // pauses past (pausedFrames_ samples, pausedSeconds_ on the device) shift the world's clock.
    bool worldPaused_ = false;
    double pauseStart_ = 0;
    uint64_t pauseStartFrame_ = 0;
    double pauseSeconds_ = 0;
    uint64_t pausedFrames_ = 0;
    double pausedSeconds_ = 0;
    float duck_ = 0;
    bool unfocused_ = false;
    double mixSeconds_ = 0;
    double updateSeconds_ = 0;
};

SB_SYSTEM_SLOT(AudioSystem, Audio);

} // namespace sb
