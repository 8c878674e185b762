#pragma once
#include "platform/DataAsset.h"
#include "platform/Reflect.h"

#include <cstdint>
#include <vector>

namespace sb {

// Which mix bus a sound plays on; each has its own volume (and the master one over all).
enum class AudioGroup : uint8_t { Effects, Music, Ui, Count };

enum class SoundWave : uint8_t { Square, Saw, Sine, Triangle, Noise };

// An effect sound described the way retro effect generators do (a wave, an envelope, a pitch
// sweep, vibrato, noise, filters and a seed) and rendered once, at load time, into a buffer the
// mixer shares between every play. The same description always renders the same samples.
class SoundClip final : public DataAsset {
public:
    static constexpr int SampleRate = 48000;
    static constexpr float MaxSeconds = 20;   // one effect, not a piece of music
    static constexpr float MaxFrequency = 20000;

    SoundWave wave = SoundWave::Square;
    float frequency = 440;    // Hz at the start
    float frequencyEnd = 440; // Hz at the end (the sweep is exponential: even in pitch)
    float duty = 0.5f;        // square wave's high share
    float attack = 0.005f;    // seconds
    float sustain = 0.05f;
    float punch = 0;          // extra level at the start of the sustain, decaying through it
    float decay = 0.2f;
    float vibratoDepth = 0;   // share of the frequency
    float vibratoRate = 6;    // Hz
    float noise = 0;          // share of white noise mixed into the tone
    float lowPass = 0;        // Hz at the start; 0: off
    float lowPassEnd = 0;     // Hz at the end; 0: as at the start
    float highPass = 0;       // Hz; 0: off
    float volume = 0.5f;
    int seed = 1;
    bool loop = false;        // played until stopped (the aim tone)
    AudioGroup group = AudioGroup::Effects;
    bool spatial = true;      // placed in the world; otherwise straight to both ears
    bool timeScaled = true;   // slowed with the game's time (world sounds)
    float minInterval = 0;    // plays closer together than this are dropped (thuds)
    float stagger = 0;        // plays closer together than this start this far apart (chained blasts)

    void Reflect(Fields& f) override;

    float Seconds() const { return attack + sustain + decay; }
    // Mono samples in -1..1 at SampleRate.
    void Render(std::vector<float>& out) const;

private:
    float Envelope(float t) const;
};

} // namespace sb

SB_ENUM_NAMES(sb::AudioGroup, {"Effects", sb::AudioGroup::Effects}, {"Music", sb::AudioGroup::Music},
              {"Ui", sb::AudioGroup::Ui});
SB_ENUM_NAMES(sb::SoundWave, {"Square", sb::SoundWave::Square}, {"Saw", sb::SoundWave::Saw},
              {"Sine", sb::SoundWave::Sine}, {"Triangle", sb::SoundWave::Triangle}, {"Noise", sb::SoundWave::Noise});
