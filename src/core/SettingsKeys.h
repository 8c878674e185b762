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
    // 0 or 1; on, the camera never shakes and kills never hold the picture (hit-stop). Missing: off.
    static constexpr const char* ReduceMotion = "settings-reduce-motion";
    // 1 once the hint that bombs go off from shots and walls has been shown (it shows once ever).
    static constexpr const char* BombHintShown = "settings-hint-bombs-shown";
    // 0 or 1: draw the frame without the post pass (no bloom, grade, vignette or antialiasing),
    // for weak phones and for players who want a plain picture. Missing: 0.
    static constexpr const char* ReduceEffects = "settings-reduce-effects";
};

} // namespace sb::Tags
