/*
 * Checks a clip's data and synthesises its samples one at a time. A sample runs through a fixed
 * chain: oscillator, noise mix, low-pass, high-pass, then envelope and volume. Oscillator, filters
 * and random stream carry state from sample to sample, so the samples must be made in order. A
 * looping clip skips the envelope and has its ends blended afterwards.
 */
#include "platform/audio/SoundClip.h"

#include "platform/TypeRegistry.h"
#include "platform/audio/Synth.h"

#include <algorithm>
#include <cmath>

namespace sb {

void SoundClip::Reflect(Fields& f) {
    f("wave", wave);
    f("frequency", frequency);
    f("frequencyEnd", frequencyEnd);
    f("duty", duty);
    f("attack", attack);
    f("sustain", sustain);
    f("punch", punch);
    f("decay", decay);
    f("vibratoDepth", vibratoDepth);
    f("vibratoRate", vibratoRate);
    f("noise", noise);
    f("lowPass", lowPass);
    f("lowPassEnd", lowPassEnd);
    f("highPass", highPass);
    f("volume", volume);
    f("seed", seed);
    f("loop", loop);
    f("group", group);
    f("spatial", spatial);
    f("timeScaled", timeScaled);
    f("minInterval", minInterval);
    f("stagger", stagger);
    auto audible = [](float hz) { return hz >= 1 && hz <= MaxFrequency; };
    auto filter = [](float hz) { return hz == 0 || (hz >= 1 && hz <= MaxFrequency); };
    // Also guards Render, which divides by frequency and raises the end-to-start ratio to a power.
    f.Require(audible(frequency), "frequency", "must be from 1 to 20000 Hz");
    f.Require(audible(frequencyEnd), "frequencyEnd", "must be from 1 to 20000 Hz");
    f.Require(duty > 0 && duty < 1, "duty", "must be between 0 and 1");
    f.Require(attack >= 0 && sustain >= 0 && decay >= 0, "attack", "attack, sustain and decay must not be negative");
    f.Require(Seconds() > 0.001f && Seconds() <= MaxSeconds, "decay",
              "attack + sustain + decay must be more than 0.001 s and at most 20 s");
    f.Require(punch >= 0 && punch <= 4, "punch", "must be from 0 to 4");
    // A depth of at most 1 keeps the swing from taking the frequency below zero.
    f.Require(vibratoDepth >= 0 && vibratoDepth <= 1, "vibratoDepth", "must be from 0 to 1");
    f.Require(vibratoRate >= 0 && vibratoRate <= 100, "vibratoRate", "must be from 0 to 100 Hz");
    f.Require(noise >= 0 && noise <= 1, "noise", "must be from 0 to 1");
    f.Require(filter(lowPass), "lowPass", "must be 0 (off) or from 1 to 20000 Hz");
    f.Require(filter(lowPassEnd), "lowPassEnd", "must be 0 (as at the start) or from 1 to 20000 Hz");
    f.Require(filter(highPass), "highPass", "must be 0 (off) or from 1 to 20000 Hz");
    f.Require(volume >= 0 && volume <= 1, "volume", "must be from 0 to 1");
    f.Require(group != AudioGroup::Music, "group", "an effect plays on Effects or Ui; Music is the music bed's");
    f.Require(minInterval >= 0 && minInterval <= 10, "minInterval", "must be from 0 to 10 s");
    f.Require(stagger >= 0 && stagger <= 1, "stagger", "must be from 0 to 1 s");
}

void SoundClip::Render(std::vector<float>& out) const {
    const size_t count = std::max<size_t>(1, static_cast<size_t>(std::lround(Seconds() * SampleRate)));
    out.assign(count, 0.0f);
    SynthRandom random(static_cast<uint32_t>(seed));
    Oscillator osc;
    OnePole low, high;
    const double dt = 1.0 / SampleRate;
    const double total = Seconds();
    const double ratio = static_cast<double>(frequencyEnd) / frequency;
    // With no end value the ratio below is 1 and the cutoff stays put. When lowPass itself is 0
    // the filter is off, whatever lowPassEnd says.
    const float lowEnd = lowPassEnd > 0 ? lowPassEnd : lowPass;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) * dt;
        const double u = std::min(1.0, t / total);
        // From 880 to 220 Hz the ratio is 0.25, so halfway through the tone is at 440, one octave
        // down, not at the linear middle of 550.
        double hz = frequency * std::pow(ratio, u);
        if (vibratoDepth > 0) hz *= 1.0 + vibratoDepth * std::sin(2.0 * Pi * vibratoRate * t);
        float s = osc.Next(wave, hz, duty, random);
        if (noise > 0) s = s * (1 - noise) + noise * random.Bipolar();
        if (lowPass > 0) s = low.LowPass(s, static_cast<float>(lowPass * std::pow(lowEnd / lowPass, u)));
        if (highPass > 0) s = high.HighPass(s, highPass);
        out[i] = s * Envelope(static_cast<float>(t)) * volume;
    }
    // Shortens the buffer by the faded part, at most 480 samples: a 1 s loop ends up with 47520.
    if (loop) SmoothLoopSeam(out);
}

// Level at t seconds, found by taking off the length of each finished stage. For a loop the three
// stage times set just the length of the buffer.
float SoundClip::Envelope(float t) const {
    if (loop) return 1; // a held tone: its level is the player's
    if (t < attack) return attack > 0 ? t / attack : 1;
    t -= attack;
    // With punch 1 the level jumps to 2 as the sustain starts and falls to 1 by its end, where the
    // decay takes over. A zero sustain never gets here, so the division is sound.
    if (t < sustain) return 1 + punch * (1 - t / sustain);
    t -= sustain;
    if (decay <= 0) return 0;
    // Halfway through the decay left is 0.5 and the level 0.25. Past the end it is negative, and
    // squaring it would make the sound rise again, hence the test.
    const float left = 1 - t / decay;
    return left > 0 ? left * left : 0; // quadratic: a natural tail rather than a ramp
}

SB_REGISTER_DATA_ASSET(SoundClip);

} // namespace sb
