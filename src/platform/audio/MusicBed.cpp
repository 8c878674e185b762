/*
 * Checks a bed's data and mixes its layers into one stereo buffer. Render leans on the limits set
 * in Reflect, since it divides by the tempo, the release and the length of the note list without
 * testing them. It works out beat, root and scale once, then adds each step that is not a rest as
 * a note of its own, summed over what is already in the buffer.
 */
#include "platform/audio/MusicBed.h"

#include "platform/TypeRegistry.h"
#include "platform/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace sb {

namespace {
std::span<const int> ScaleOf(MusicMode mode) {
    static constexpr int minor[] = {0, 2, 3, 5, 7, 8, 10};
    static constexpr int major[] = {0, 2, 4, 5, 7, 9, 11};
    static constexpr int pentatonic[] = {0, 3, 5, 7, 10};
    static constexpr int dorian[] = {0, 2, 3, 5, 7, 9, 10};
    switch (mode) {
    case MusicMode::Major: return major;
    case MusicMode::MinorPentatonic: return pentatonic;
    case MusicMode::Dorian: return dorian;
    case MusicMode::Minor: break;
    }
    return minor;
}
} // namespace

void MusicLayer::Reflect(Fields& f) {
    f("wave", wave);
    f("octave", octave);
    f("stepBeats", stepBeats);
    f("notes", notes);
    f("volume", volume);
    f("attack", attack);
    f("release", release);
    f("lowPass", lowPass);
    f("pan", pan);
    f.Require(octave >= 0 && octave <= 8, "octave", "must be from 0 to 8");
    f.Require(stepBeats >= 0.0625f && stepBeats <= 16, "stepBeats", "must be from 1/16 to 16 beats");
    // Render takes the step number modulo this size, so an empty list would divide by zero.
    f.Require(!notes.empty() && notes.size() <= 1024, "notes", "must hold 1 to 1024 steps");
    bool notesOk = true;
    for (int n : notes) notesOk = notesOk && n >= -1 && n <= 48;
    f.Require(notesOk, "notes", "each step is a scale degree from 0 to 48, or -1 for a rest");
    f.Require(volume >= 0 && volume <= 1, "volume", "must be from 0 to 1");
    f.Require(attack >= 0 && attack <= 4, "attack", "must be from 0 to 4 s");
    f.Require(release > 0 && release <= 8, "release", "must be more than 0 and at most 8 s");
    f.Require(lowPass == 0 || (lowPass >= 1 && lowPass <= SoundClip::MaxFrequency), "lowPass",
              "must be 0 (off) or from 1 to 20000 Hz");
    f.Require(pan >= -1 && pan <= 1, "pan", "must be from -1 to 1");
}

void MusicBed::Reflect(Fields& f) {
    f("tempo", tempo);
    f("key", key);
    f("mode", mode);
    f("bars", bars);
    f("volume", volume);
    f("layers", layers);
    f.Require(tempo >= 20 && tempo <= 300, "tempo", "must be from 20 to 300 beats a minute");
    f.Require(RootSemitone(key) >= 0, "key", "must be a note name: C, C#, Db, D, ... B");
    f.Require(bars >= 1 && bars <= 64, "bars", "must be from 1 to 64");
    // Ties bars to tempo: at 20 beats a minute 5 bars fill the 60 s, while at 300 even 64 bars
    // last just 51.2 s.
    f.Require(Seconds() <= MaxSeconds, "bars", "the loop must be at most 60 s long (bars x 4 beats at the tempo)");
    f.Require(volume >= 0 && volume <= 1, "volume", "must be from 0 to 1");
    f.Require(layers.size() <= 16, "layers", "must hold at most 16 layers");
}

int MusicBed::RootSemitone(const std::string& name) {
    if (name.empty() || name.size() > 2) return -1;
    static constexpr int naturals[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    const char letter = name[0];
    if (letter < 'A' || letter > 'G') return -1;
    int semitone = naturals[letter - 'A'];
    if (name.size() == 2) {
        if (name[1] == '#') semitone += 1;
        else if (name[1] == 'b') semitone -= 1;
        else return -1;
    }
    // Adding 12 first keeps the remainder from going negative: Cb is -1 and becomes 11, B# is 12
    // and becomes 0.
    return (semitone + 12) % 12;
}

void MusicBed::Render(std::vector<float>& stereo) const {
    const size_t frames = std::max<size_t>(1, static_cast<size_t>(std::lround(Seconds() * SoundClip::SampleRate)));
    stereo.assign(frames * 2, 0.0f);
    const double beat = 60.0 / tempo;
    const int root = std::max(0, RootSemitone(key));
    const std::span<const int> scale = ScaleOf(mode);
    // One fixed-seed stream serves all layers in turn, so renders repeat exactly, but a noise
    // layer's samples depend on the noise layers before it.
    SynthRandom random(1);
    for (const MusicLayer& layer : layers) {
        const double step = layer.stepBeats * beat;
        // Whole steps only: 4 bars at 90 beats a minute last 10.67 s, which holds 32 half-beat
        // steps of 0.333 s. The pattern repeats, or is cut short, to fill them.
        const size_t steps = static_cast<size_t>(std::floor(Seconds() / step + 1e-9));
        // Equal-power pan: the squares of left and right add up to volume squared, so a centred
        // layer gets 0.707 of its volume on both sides.
        const float left = layer.volume * std::sqrt(0.5f * (1 - layer.pan));
        const float right = layer.volume * std::sqrt(0.5f * (1 + layer.pan));
        for (size_t s = 0; s < steps; ++s) {
            const int degree = layer.notes[s % layer.notes.size()];
            if (degree < 0) continue;
            const int octaveUp = degree / static_cast<int>(scale.size());
            // Degrees past the scale's end climb by octaves. In A minor at octave 3, degree 9 is
            // one octave up plus scale[2] = 3, so 9 + 3 + 12 * (3 + 1 - 4) = 12, or about 523 Hz.
            const int semitone = root + scale[degree % scale.size()] + 12 * (layer.octave + octaveUp - 4);
            // A 440 is semitone 9 of octave 4.
            const double hz = 440.0 * std::pow(2.0, (semitone - 9) / 12.0);
            const size_t start = static_cast<size_t>(std::lround(s * step * SoundClip::SampleRate));
            // An attack longer than the step still reaches full level before the release begins.
            const double held = std::max(step, static_cast<double>(layer.attack));
            // After four release times the tail is down to e^-4, about 2%, and is cut there.
            const size_t length = static_cast<size_t>((held + 4.0 * layer.release) * SoundClip::SampleRate);
            Oscillator osc;
            OnePole low;
            // The second bound ends a note after one trip round the loop, so it never overlaps
            // itself.
            for (size_t i = 0; i < length && i < frames; ++i) {
                const double t = static_cast<double>(i) / SoundClip::SampleRate;
                double env = layer.attack > 0 && t < layer.attack ? t / layer.attack : 1.0;
                if (t > held) env *= std::exp(-(t - held) / layer.release);
                float v = osc.Next(layer.wave, hz, 0.5f, random);
                if (layer.lowPass > 0) v = low.LowPass(v, layer.lowPass);
                v *= static_cast<float>(env) * volume;
                const size_t at = (start + i) % frames; // tails run round into the loop's start
                stereo[2 * at] += v * left;
                stereo[2 * at + 1] += v * right;
            }
        }
    }
    for (float& v : stereo) v = std::clamp(v, -1.0f, 1.0f);
}

SB_REGISTER_DATA_ASSET(MusicBed);

} // namespace sb
