#include "flow/LevelManager.h"

#include "actor/LevelInPlay.h"
#include "core/DelayManager.h"
#include "core/EventKeys.h"
#include "core/EventsManager.h"
#include "core/SaveKeys.h"
#include "effects/EffectsManager.h"
#include "flow/ILevel.h"
#include "flow/LevelController.h"
#include "flow/LoadingController.h"
#include "platform/Entity.h"
#include "platform/Log.h"
#include "platform/Reflect.h"
#include "platform/SaveStore.h"
#include "platform/Services.h"
#include "platform/Time.h"
#include "platform/TypeRegistry.h"
#include "platform/tween/Tween.h"
#include "player/Player.h"
#include "presentation/TimeScaleEase.h"
#include "ui/GameScreen.h"
#include "ui/LoadingScreen.h"
#include "ui/MainMenuScreen.h"
#include "ui/ResultScreen.h"
#include "ui/ResultScreenData.h"
#include "ui/ScreensManager.h"

#include <climits>
#include <string>

namespace sb {

SB_REGISTER_COMPONENT(LevelManager);

void LevelManager::Reflect(Fields& f) {
    f("showWinScreenDelay", showWinScreenDelay);
    f("showLoseScreenDelay", showLoseScreenDelay);
    f.Require(showWinScreenDelay >= 0, "showWinScreenDelay", "must not be negative");
    f.Require(showLoseScreenDelay >= 0, "showLoseScreenDelay", "must not be negative");
}

LevelController* LevelManager::CurrentLevelController() const { return currentLevelController.Get(); }

LevelController* LevelManager::CurrentController() {
    const LevelManager* manager = Instance();
    return manager ? manager->CurrentLevelController() : nullptr;
}

Player* LevelManager::CurrentPlayer() {
    const LevelController* controller = CurrentController();
    return controller ? controller->Player() : nullptr;
}

namespace {
// The level in play as the rest of the game reads it, from the manager of this run: each answer
// goes through Instance(), so a first read resolves the manager the way it always did.
class LevelManagerAnswers final : public LevelInPlay {
public:
    Transform* PlayerTransform() const override {
        const Player* player = LevelManager::CurrentPlayer();
        return player ? &player->GetTransform() : nullptr;
    }
    HealthComponent* PlayerHealth() const override {
        const Player* player = LevelManager::CurrentPlayer();
        return player ? player->GetHealthComponent() : nullptr;
    }
    const std::vector<Ref<IDamagedObject>>* DamagedObjects() const override {
        const LevelController* controller = LevelManager::CurrentController();
        return controller ? &controller->DamagedObjects() : nullptr;
    }
    const std::vector<Ref<IEnemy>>* Enemies() const override {
        const LevelController* controller = LevelManager::CurrentController();
        const ILevel* level = controller ? controller->CurrentLevel() : nullptr;
        return level ? &level->Enemies() : nullptr;
    }
    int AliveEnemiesCount() const override {
        const LevelController* controller = LevelManager::CurrentController();
        return controller ? controller->AliveEnemiesCount() : 0;
    }
    Event<bool>* LevelEndEvent() const override {
        LevelManager* manager = LevelManager::Instance();
        return manager ? &manager->OnLevelEnd : nullptr;
    }
};

const LevelManagerAnswers answers;
[[maybe_unused]] const bool answersInstalled = (LevelInPlay::Install(answers), true);

// A negative count picks no level at all, so one in the file makes it a damaged save: the store
// moves it aside and uses the backup.
[[maybe_unused]] const bool countRangeDeclared =
    SaveStore::DeclareRange(Tags::SaveKeys::LevelsCompletedCount, 0, INT_MAX);

// Past INT_MAX the count stays there: levels still come round the list, and the save stays valid.
int RaisedCount(int count) { return count < INT_MAX ? count + 1 : count; }
} // namespace

int LevelManager::CompletedLevelsCount() {
    const SaveStore* saves = Services::Saves();
    return saves ? saves->GetInt(Tags::SaveKeys::LevelsCompletedCount, 0) : 0;
}

void LevelManager::SetCompletedLevelsCount(int count) {
    SaveStore* saves = Services::Saves();
    if (!saves) {
        Log::Error("LevelManager: no save store, the completed-levels count " + std::to_string(count) +
                   " is not kept");
        return;
    }
    // The store keeps the previous file when a write fails and says why; the count in play stays
    // what the store holds, so the next read agrees with the disk.
    if (!saves->SetInt(Tags::SaveKeys::LevelsCompletedCount, count))
        Log::Error("LevelManager: the completed-levels count " + std::to_string(count) + " could not be saved");
}

void LevelManager::OnActivate() {
    subscriptions += LevelController::OnLevelCreated.Listen(
        [this](LevelController* controller) { currentLevelController = Ref<LevelController>(controller); });
    subscriptions += EventsManager::Instance().Listen(EventKeys::StartGame, *this);
    subscriptions += EventsManager::Instance().Listen(EventKeys::ResultScreenNext, *this);
    // Effects spawned during play belong to the level and go with it.
    EffectsManager::SetEffectsRootLocator([this]() -> Transform* {
        LevelController* controller = currentLevelController.Get();
        ILevel* level = controller ? controller->CurrentLevel() : nullptr;
        return level ? level->EffectsRoot() : nullptr;
    });
}

void LevelManager::OnDeactivate() {
    UnSubscribe();
    EffectsManager::SetEffectsRootLocator(nullptr);
}

void LevelManager::OnEvent(std::string_view eventKey, std::span<const std::any>) {
    if (eventKey == EventKeys::StartGame)
        StartGame();
    else if (eventKey == EventKeys::RestartGame || eventKey == EventKeys::ResultScreenNext)
        Restart();
}

void LevelManager::StartGame() {
    const int levelIndex = CompletedLevelsCount();
    if (ScreensManager* screens = ScreensManager::Instance()) screens->ShowScreen<LoadingScreen>();
    LoadingController* loading = LoadingController::Instance();
    if (!loading) {
        Log::Error("LevelManager: no LoadingController in the persistent scene; the level cannot be loaded");
        return;
    }
    loading->Load(SceneTypes::LoadingLevel);
    loading->LoadLevel(0, [this, levelIndex](Scene&) { OnLevelLoaded(levelIndex); });
}

void LevelManager::OnLevelLoaded(int levelIndex) {
    LevelController* controller = currentLevelController.Get();
    // A level scene without a controller, or a level list that picks nothing, leaves the loading
    // screen up with the reason in the log rather than a half-started battle.
    if (!controller) {
        Log::Error("LevelManager: the level scene has no LevelController; no level is started");
        return;
    }
    if (!controller->CreateLevel(levelIndex)) return;
    levelNumber_ = RaisedCount(levelIndex);
    levelStartRealTime_ = Time::RealTimeSinceStartup();
    Subscribe();
    inPlay_ = true;
    if (ScreensManager* screens = ScreensManager::Instance()) screens->ShowScreen<GameScreen>();
    if (LoadingController* loading = LoadingController::Instance()) loading->UnloadScene(SceneTypes::LoadingLevel);
    EventsManager::Instance().Send(EventKeys::GameLevelCreated);
    if (ILevel* level = controller->CurrentLevel()) level->PostInitialize();
}

void LevelManager::Subscribe() {
    // Never twice: a second set of handlers would count one portal entry as two wins.
    UnSubscribe();
    levelSubscriptions_ += EventsManager::Instance().Listen(EventKeys::RestartGame, *this);
    LevelController* controller = currentLevelController.Get();
    if (!controller) return;
    levelSubscriptions_ += controller->OnWinTheGame.Listen([this] { OnWin(); });
    if (Player* player = controller->Player())
        levelSubscriptions_ += player->OnPlayerDie.Listen([this] { OnPlayerDie(); });
}

void LevelManager::UnSubscribe() { levelSubscriptions_.Clear(); }

void LevelManager::OnWin() {
    // Counted here only: on entering the exit, never on the last kill, a loss or a restart.
    SetCompletedLevelsCount(RaisedCount(CompletedLevelsCount()));
    EndBattle(true);
}

void LevelManager::OnPlayerDie() { EndBattle(false); }

void LevelManager::EndBattle(bool isWin) {
    // Summed up now, at the battle's end: the delay below only lets the end play out.
    ResultScreenData result{isWin};
    result.LevelNumber = levelNumber_;
    result.Seconds = static_cast<float>(Time::RealTimeSinceStartup() - levelStartRealTime_);
    if (LevelController* controller = currentLevelController.Get())
        if (const ILevel* level = controller->CurrentLevel()) {
            result.EnemiesTotal = static_cast<int>(level->Enemies().size());
            result.EnemiesCut = result.EnemiesTotal - controller->AliveEnemiesCount();
        }
    OnLevelEnd.Raise(isWin);
    CleanLevel();
    DelayManager* delays = DelayManager::Instance();
    if (!delays) {
        Log::Error("LevelManager: no DelayManager in the persistent scene; the result screen is shown at once");
        if (ScreensManager* screens = ScreensManager::Instance()) screens->ShowScreen<ResultScreen>(result);
        return;
    }
    delays->ExecuteInTime(isWin ? showWinScreenDelay : showLoseScreenDelay, [result] {
        if (ScreensManager* screens = ScreensManager::Instance()) screens->ShowScreen<ResultScreen>(result);
    });
}

void LevelManager::CleanLevel() {
    inPlay_ = false;
    UnSubscribe();
    if (ScreensManager* screens = ScreensManager::Instance()) screens->HideScreen<GameScreen>();
}

void LevelManager::Restart() {
    CleanLevel();
    if (LevelController* controller = currentLevelController.Get()) controller->Dispose();
    if (LoadingController* loading = LoadingController::Instance()) loading->UnloadScene(SceneTypes::Level);
    StartGame();
}

void LevelManager::QuitToMenu() {
    CleanLevel();
    if (LevelController* controller = currentLevelController.Get()) controller->Dispose();
    LoadingController* loading = LoadingController::Instance();
    if (loading) loading->UnloadScene(SceneTypes::Level);
    // The level's slow motion would otherwise slow the menu and the next load (the time scale
    // and the tweens' scale are the whole run's): both back to where the game starts them.
    if (TimeScaleEase* ease = TimeScaleEase::Instance()) ease->Finish();
    TimeScaleEase::Apply(1.0f);
    Tween::SetTimeScale(1.0f);
    if (ScreensManager* screens = ScreensManager::Instance()) screens->ShowScreen<MainMenuScreen>();
    if (loading) loading->LoadMenu(0, nullptr);
    else Log::Error("LevelManager: no LoadingController in the persistent scene; the menu scene is not loaded");
}

} // namespace sb
