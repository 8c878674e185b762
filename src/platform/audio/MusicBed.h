#pragma once
#include "platform/DataAsset.h"
#include "platform/Reflect.h"
#include "platform/audio/SoundClip.h"

#include <string>
#include <vector>

namespace sb {

enum class MusicMode : uint8_t { Minor, Major, MinorPentatonic, Dorian };

// One repeating pattern of the bed: a note per step, as degrees of the bed's scale (0 the key's
// root; 7 an octave up in a seven-note scale), -1 a rest.
struct MusicLayer {
    SoundWave wave = SoundWave::Triangle;
    int octave = 3;          // of the key's root; 4 holds A 440
    float stepBeats = 0.5f;  // length of a step in beats
    std::vector<int> notes;
    float volume = 0.3f;
    float attack = 0.01f;    // seconds
    float release = 0.3f;    // seconds for a note to fade
    float lowPass = 0;       // Hz; 0: off
    float pan = 0;           // -1 left .. 1 right

    void Reflect(Fields& f);
};

// The looping ambient music: a few layered patterns in one key at one tempo, rendered at load
// time into one stereo loop.
class MusicBed final : public DataAsset {
public:
    static constexpr float MaxSeconds = 60;

    float tempo = 90;          // beats a minute
    std::string key = "A";     // the root: C, C#, Db, D, ... B
    MusicMode mode = MusicMode::Minor;
    int bars = 4;              // of four beats: the loop's length
    float volume = 0.6f;
    std::vector<MusicLayer> layers;

    void Reflect(Fields& f) override;

    float Seconds() const { return bars * 4 * 60.0f / tempo; }
    // Interleaved stereo samples in -1..1 at SoundClip::SampleRate; the end runs into the start.
    void Render(std::vector<float>& stereo) const;
    // The key's root as a semitone from C (0..11); -1 when the name is none.
    static int RootSemitone(const std::string& name);
};

} // namespace sb

SB_ENUM_NAMES(sb::MusicMode, {"Minor", sb::MusicMode::Minor}, {"Major", sb::MusicMode::Major},
              {"MinorPentatonic", sb::MusicMode::MinorPentatonic}, {"Dorian", sb::MusicMode::Dorian});
