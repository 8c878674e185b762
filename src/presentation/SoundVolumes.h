#pragma once
#include "platform/audio/SoundClip.h"

namespace sb {

class AudioSystem;
class SaveStore;

// The player's volumes and mute, kept in the save store's settings (percent) and applied to the
// audio system. Keys a save does not hold leave the data's defaults in place; nothing is written
// until the player changes something.
class SoundVolumes {
public:
    static constexpr int StepPercent = 10;

    static void Load(AudioSystem& audio, const SaveStore* saves);
    static void Store(const AudioSystem& audio, SaveStore* saves);
    // The window's keys: M toggles mute; the volume keys step the master volume.
    static void ToggleMute(AudioSystem& audio, SaveStore* saves);
    static void StepMaster(AudioSystem& audio, SaveStore* saves, int steps);
};

} // namespace sb
