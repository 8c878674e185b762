#pragma once

namespace sb::Tags {

// Keys of the player's settings in the save store. Volumes are percent (0..100), mute 0 or 1; a
// save without them (an older one, or none) plays at the volumes of data/AudioSettings.
struct SettingsKeys {
    static constexpr const char* MasterVolume = "settings-volume-master";
    static constexpr const char* EffectsVolume = "settings-volume-effects";
    static constexpr const char* MusicVolume = "settings-volume-music";
    static constexpr const char* UiVolume = "settings-volume-ui";
    static constexpr const char* Muted = "settings-muted";
    // 0 or 1: draw the frame without the post pass (no bloom, grade, vignette or antialiasing),
    // for weak phones and for players who want a plain picture. Missing: 0.
    static constexpr const char* ReduceEffects = "settings-reduce-effects";
};

} // namespace sb::Tags
