#pragma once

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
};

} // namespace sb
