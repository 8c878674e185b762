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
    // Per level of the built-in list: "levels/<levelId>/best-time-ms" and ".../grade".
    static constexpr const char* LevelRecordsPrefix = "levels/";
    static constexpr const char* BestTimeSuffix = "/best-time-ms";
    static constexpr const char* GradeSuffix = "/grade";
    // A level pack's progress: "packs/<folder>/levels-completed-count" and its records under
    // "packs/<folder>/levels/<levelId>/...".
    static constexpr const char* PacksPrefix = "packs/";
    // 1 once a level has been won: the first-run aiming hint never shows again.
    static constexpr const char* FirstRunHintDone = "hint-first-run-done";
};

} // namespace sb::Tags
