#pragma once
#include "platform/DataAsset.h"
#include "platform/Ref.h"
#include "platform/audio/MusicBed.h"

namespace sb {

// How the game's sound is mixed: the pool of voices, the distance roll-off, what slow motion does
// to world sounds and to the music, the default volumes and the music bed.
class AudioSettings final : public DataAsset {
public:
    // A slowed world sound plays at the time scale's pitch, but never below this: at a tenth of
    // the pitch a blast is a rumble nobody hears on a phone.
    float pitchFloor = 0.5f;
    // The time scale at which the music's slow-motion treatment is complete; between it and 1
    // the treatment follows the scale.
    float fullSlowTimeScale = 0.1f;
    float musicSlowGain = 0.6f;      // the music's level at full slow motion
    float musicSlowHighGain = 0.1f;  // its highs' level then (EFX low-pass)
    // While the game is paused the music goes on under the pause screen, ducked and muffled, as
    // a phone game's menu does: the game is waiting, not gone. Eased in and out over the fade.
    float pausedMusicGain = 0.25f;
    float pausedMusicHighGain = 0.2f;
    float pauseFadeSeconds = 0.25f;
    // Roll-off for the orthographic view: the listener sits on the camera, far above the arena,
    // so everything on screen lies around referenceDistance and is heard nearly alike.
    float referenceDistance = 25;
    float maxDistance = 80;
    float rolloffFactor = 0.5f;
    int voices = 32; // pooled at start; the oldest play gives way when all are busy
    float masterVolume = 0.8f;
    float effectsVolume = 1;
    float musicVolume = 0.6f;
    float uiVolume = 0.8f;
    Ref<MusicBed> music;

    void Reflect(Fields& f) override;
};

} // namespace sb
