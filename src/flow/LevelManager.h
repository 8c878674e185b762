#pragma once
#include "core/IEventHandler.h"
#include "core/SingletonComponent.h"
#include "platform/Event.h"
#include "platform/Ref.h"

#include <cstdint>

namespace sb {

class LevelController;
class Player;

// Runs the play: starts a level on the menu's start key, restarts it on the restart and "next"
// keys, ends the battle on a win or the player's death, shows the result screen after a delay of
// game time, and keeps the game's only persisted state, the count of completed levels, which
// also picks the level to play.
class LevelManager final : public SingletonComponent<LevelManager>, public IEventHandler {
public:
    // Seconds of game time from the end of a battle to the result screen; the win or death time
    // scale stretches them in real time.
    float showWinScreenDelay = 0.6f;
    float showLoseScreenDelay = 0.4f;

    // Raised when a battle ends, with whether it was won, before the game screen is hidden.
    Event<bool> OnLevelEnd;

    // The level scene's controller, not owned; the one that announced itself last.
    Ref<LevelController> currentLevelController;
    LevelController* CurrentLevelController() const;
    // The current level controller and its player as the rest of the game reads them, afresh
    // every time (both change with the level scene); null without a manager, a level or a player.
    static LevelController* CurrentController();
    static sb::Player* CurrentPlayer();

    // Read from and written to the save store on every access, never cached: the store is the
    // one truth. 0 when nothing is saved (or no store is installed).
    static int CompletedLevelsCount();
    static void SetCompletedLevelsCount(int count);

    void Reflect(Fields& f) override;
    void OnEvent(std::string_view eventKey, std::span<const std::any> pars) override;

    void StartGame();
    void Restart();
    // Leaves the level in play for the main menu: no result, no OnLevelEnd, the count untouched.
    // The level goes as on a restart, time is set back to its normal speed (the menu does not
    // play in the level's slow motion), the main menu is shown and its scene loaded, so "Start"
    // plays again.
    void QuitToMenu();
    // A level is in play: from its creation (the game screen shown) to the end of its battle, a
    // restart or leaving it. What the pause is allowed in.
    bool InPlay() const { return inPlay_; }
    void EndBattle(bool isWin);
    void CleanLevel();
    void Subscribe();
    void UnSubscribe();

protected:
    void OnActivate() override;
    void OnDeactivate() override;

private:
    void OnLevelLoaded(int levelIndex);
    void OnWin();
    void OnPlayerDie();

    // What Subscribe() attached, so UnSubscribe() detaches exactly that even after the current
    // controller has been replaced by a newer level scene's.
    Subscriptions levelSubscriptions_;
    // What the result screen sums up: the level in play (counted from 1) and when it was created,
    // in real time.
    int levelNumber_ = 0;
    double levelStartRealTime_ = 0;
    bool inPlay_ = false;
};

} // namespace sb
