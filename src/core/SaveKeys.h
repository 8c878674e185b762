#pragma once

namespace sb::Tags {

// Keys of the save store that are progress, not settings: "Reset progress" clears them (every key
// but the settings' and the file's version).
struct SaveKeys {
    static constexpr const char* LevelsCompletedCount = "levels-completed-count";
    // One-time hints start with "hint-". 1 once the hint that bombs go off from shots and walls
    // has been shown (it shows once per progress). Version 1 saves kept it as
    // "settings-hint-bombs-shown".
    static constexpr const char* BombHintShown = "hint-bombs-shown";
    static constexpr const char* BombHintShownBefore = "settings-hint-bombs-shown";
};

} // namespace sb::Tags
