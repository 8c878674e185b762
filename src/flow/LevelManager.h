#pragma once
#include "core/IEventHandler.h"
#include "core/LevelRecords.h"
#include "core/SingletonComponent.h"
#include "platform/Event.h"
#include "platform/Ref.h"
#include "ui/ResultScreenData.h"

#include <cstdint>
#include <optional>
#include <string>

namespace sb {

class AimHint;
class LevelController;
class LevelDatas;
class Player;

// Runs the play: starts a level on the menu's start key or the one chosen on the level select,
// restarts it on the restart and "next" keys, ends the battle on a win or the player's death,
// shows the result screen after a delay of game time, and keeps the progress of the list in
// play: its completed-levels count, which picks the level "Start" plays, and a record per level
// (best time, best marks). After the last level is won for the first time, "Next" shows the
// "All levels cleared" screen, and play goes on from the first level.
class LevelManager final : public SingletonComponent<LevelManager>, public IEventHandler {
public:
    // Seconds of game time from the end of a battle to the result screen; the win or death time
    // scale stretches them in real time.
    float showWinScreenDelay = 0.6f;
    float showLoseScreenDelay = 0.4f;
    // The list in play: the shared data/LevelDatas, whose levels a pack replaces. Optional: without
    // it the current level controller's list is used once a level scene is loaded.
    Ref<LevelDatas> levels;

    // Raised when a battle ends, with whether it was won, before the game screen is hidden.
    Event<bool> OnLevelEnd;

    // The level scene's controller, not owned; the one that announced itself last.
    Ref<LevelController> currentLevelController;
    LevelController* CurrentLevelController() const;
    // The current level controller and its player as the rest of the game reads them, afresh
    // every time (both change with the level scene); null without a manager, a level or a player.
    static LevelController* CurrentController();
    static sb::Player* CurrentPlayer();

    // The count of the list in play (a pack's own when a pack is in play), read from and written
    // to the save store on every access, never cached: the store is the one truth. 0 when
    // nothing is saved (or no store is installed).
    static int CompletedLevelsCount();
    static void SetCompletedLevelsCount(int count);

    // The list in play, or null.
    const LevelDatas* LevelList() const;
    int LevelCount() const;
    // Where the list's progress is kept.
    LevelRecords Records() const;
    // The name the level at `position` is recorded under: its template's name, or with "#<n>"
    // (its place from 1) added when the name is empty or an earlier level of the list has it.
    std::string LevelId(int position) const;
    // A level the level select may start: in the list and not beyond the first not yet won.
    bool IsPlayable(int position) const;
    // The level chosen on the level select that play goes on from, or none: the count chooses.
    std::optional<int> ChosenLevel() const { return chosen_; }

    void Reflect(Fields& f) override;
    void OnEvent(std::string_view eventKey, std::span<const std::any> pars) override;

    void StartGame();
    // Plays the level at `position` of the list (the level select's choice); "Next" then goes
    // on from it. Ignored for a level that is not playable.
    void PlayChosen(int position);
    void OpenLevelSelect();
    void Restart();
    // Leaves the level in play for the main menu: no result, no OnLevelEnd, the count untouched.
    // The level goes as on a restart, time is set back to its normal speed (the menu does not
    // play in the level's slow motion), the main menu is shown and its scene loaded, so "Start"
    // plays again.
    void QuitToMenu();
    // A level is in play: from its creation (the game screen shown) to the end of its battle, a
    // restart or leaving it. What the pause is allowed in.
    bool InPlay() const { return inPlay_; }
    void CleanLevel();
    void Subscribe();
    void UnSubscribe();

protected:
    void OnActivate() override;
    void OnDeactivate() override;

private:
    void OnLevelLoaded(int levelIndex);
    void OnBattleStarted();
    void OnWin();
    void OnPlayerDie();
    void OnDashStart();
    void EndBattleWith(const ResultScreenData& result);
    void ShowEnding();
    void ShowAimHintIfDue();
    ResultScreenData Summary(bool isWin) const;
    int PositionOf(int levelIndex) const;
    float ParSeconds() const;
    void HideAimHint();

    // What Subscribe() attached, so UnSubscribe() detaches exactly that even after the current
    // controller has been replaced by a newer level scene's.
    Subscriptions levelSubscriptions_;
    // The level in play: its place in the list and its number as shown (from 1).
    int position_ = -1;
    int levelNumber_ = 0;
    std::optional<int> chosen_;
    // Battle time: game time at "Game/LevelStarted" (or at the level's creation if the battle
    // started inside it); negative while no level is in play.
    double battleStart_ = -1;
    bool battleOn_ = false;
    // The dash chain: a dash that started while enemies lived and was followed by no kill before
    // the next dash (or the exit) breaks it.
    bool dashOpen_ = false, dashNeeded_ = false, dashCut_ = false, chainBroken_ = false;
    uint64_t levelStartedHeard_ = 0; // "Game/LevelStarted" keys heard so far
    bool hintDue_ = false;
    Ref<AimHint> hint_;
    // Set by a win that cleared the list for the first time: "Next" shows the ending.
    bool endingDue_ = false;
    bool lastWon_ = false;
    bool inPlay_ = false;
};

} // namespace sb
