#pragma once
#include "core/IEventHandler.h"
#include "platform/Ref.h"
#include "platform/Routine.h"
#include "platform/ui/Text.h"
#include "ui/AimHint.h"
#include "ui/IngameHelperTexts.h"
#include "ui/ScreenBase.h"

namespace sb {

class Entity;

// The in-game HUD: the count of living enemies ("X3", beside an enemy icon), the level's number
// ("Level 2": the number the game flow gives it, by default the completed-levels count plus one) and a short helper message at
// authored kill counts, or when a level asks for a hint (ShowHelper). It listens to "Game/LevelCreated" and "Game/EnemyDown" only while shown, and reads
// the count from the current level controller each time, so it never keeps a tally of its own.
class GameScreen final : public ScreenBase, public IEventHandler {
public:
    static constexpr const char* CounterPrefix = "X";
    static constexpr const char* LevelPrefix = "Level ";

    void Reflect(Fields& f) override;

    Ref<Text> enemiesCounter;
    Ref<IngameHelperTexts> helperTexts;
    Ref<Entity> killedEnemiesHelperRoot;
    float killedEnemiesAnimationDuration = 1.5f; // seconds of game time
    Ref<Text> killedEnemiesText;
    Ref<Text> levelText; // optional
    Ref<sb::AimHint> aimHint; // optional: the first-run hint, hidden with every new level

    // The number shown for the level being created, from 1; the game flow sets it before
    // "Game/LevelCreated". 0: the completed-levels count plus one, as the save holds it.
    void SetLevelNumber(int number) { levelNumber_ = number; }
    sb::AimHint* AimHint() const { return aimHint.Get(); }

    // Shows `text` in the helper message for `seconds` of game time, as a kill count's row would.
    void ShowHelper(const std::string& text, float seconds);

    void OnEvent(std::string_view eventKey, std::span<const std::any> pars) override;

    int StartEnemiesCount() const { return startEnemiesCount; }

protected:
    void OnActivate() override;

private:
    void SetEnemiesCount();
    void ApplySetEnemiesCount(int alive);
    void ApplyLevelNumber();
    void CancelHelperHide();

    int startEnemiesCount = 0;
    int levelNumber_ = 0;
    RoutineHandle killEnemiesRoutine;
};

} // namespace sb
