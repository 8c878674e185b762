#pragma once
#include <any>
#include <span>
#include <typeinfo>

namespace sb {

// The vocabulary of the event bus. UI listeners hold one of these as a plain string picked in the
// editor; at run time keys are compared exactly, letter case included.
struct EventKeys {
    static constexpr const char* StartGame = "Menu/StartGame";
    static constexpr const char* RestartGame = "Menu/RestartGame";
    static constexpr const char* GameDraggingStart = "Game/DragStart";
    static constexpr const char* GameDraggingEnd = "Game/DragEnd";
    static constexpr const char* GameMovingEnd = "Game/MovingEnd";
    static constexpr const char* GameLevelCreated = "Game/LevelCreated";
    static constexpr const char* GameLevelStarted = "Game/LevelStarted";
    static constexpr const char* GameEnemyDown = "Game/EnemyDown";
    static constexpr const char* ResultScreenNext = "Result/Next";
    // Opens the settings screen (the main menu's and the pause screen's Settings buttons);
    // "Settings/Back" closes it, back to the screen shown before it.
    static constexpr const char* MenuSettings = "Menu/Settings";
    static constexpr const char* SettingsBack = "Settings/Back";
    // Sent after the settings screen changed a setting (the press's sound plays on it).
    static constexpr const char* SettingsChanged = "Settings/Changed";
    // "Reset progress" asks first; the prompt's two answers.
    static constexpr const char* SettingsResetProgress = "Settings/ResetProgress";
    static constexpr const char* SettingsResetConfirm = "Settings/ResetConfirm";
    static constexpr const char* SettingsResetCancel = "Settings/ResetCancel";
    // The main menu's Levels button opens the level select.
    static constexpr const char* OpenLevelSelect = "Menu/LevelSelect";
    // A level chosen on the level select, with a LevelSelectChoice naming it; Back returns to the
    // main menu.
    static constexpr const char* LevelSelectPlay = "LevelSelect/Play";
    static constexpr const char* LevelSelectBack = "LevelSelect/Back";
    // The "All levels cleared" screen's button: play goes on from the first level.
    static constexpr const char* EndingContinue = "Ending/Continue";
    // The pause: the game screen's pause button (and Escape, P, the back action, a lost focus)
    // opens it; the pause screen's buttons resume, restart the level or leave for the main menu.
    static constexpr const char* PauseOpen = "Pause/Open";
    static constexpr const char* PauseResume = "Pause/Resume";
    static constexpr const char* PauseRestart = "Pause/Restart";
    static constexpr const char* PauseMainMenu = "Pause/MainMenu";
};

// The one parameter of a pointer listener's up key when the press was cancelled rather than
// released (the window lost focus or was hidden mid-drag): the press is over, but nobody let go.
// Receivers that only care that the press ended may ignore it.
struct PressCancelled {
    static bool In(std::span<const std::any> pars) {
        for (const std::any& p : pars)
            if (p.type() == typeid(PressCancelled)) return true;
        return false;
    }
};

} // namespace sb
