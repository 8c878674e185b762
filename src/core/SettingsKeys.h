#pragma once

namespace sb::Tags {

// Keys of the player's settings in the save store; every one starts with "settings-", which is
// what keeps them through "Reset progress". Volumes are percent (0..100), switches 0 or 1; a save
// without them (an older one, or none) plays at the volumes of data/AudioSettings with every
// switch off. PlayerSettings (core/PlayerSettings.h) is the one place that reads and writes them.
struct SettingsKeys {
    static constexpr const char* Prefix = "settings-";
    static constexpr const char* MasterVolume = "settings-volume-master";
    static constexpr const char* EffectsVolume = "settings-volume-effects";
    static constexpr const char* MusicVolume = "settings-volume-music";
    static constexpr const char* UiVolume = "settings-volume-ui";
    static constexpr const char* Muted = "settings-muted";
    // On, the camera never shakes, kills never hold the picture (hit-stop) and the colour grade
    // does not sweep with the slow motion.
    static constexpr const char* ReduceMotion = "settings-reduce-motion";
    // Draw the frame without the post pass (no bloom, grade, vignette or antialiasing), for weak
    // phones and for players who want a plain picture.
    static constexpr const char* ReduceEffects = "settings-reduce-effects";
    // The frame time read-out in the top-left corner (also F3).
    static constexpr const char* ShowFrameStats = "settings-show-frame-stats";
};

} // namespace sb::Tags
