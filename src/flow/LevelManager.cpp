#include "flow/LevelManager.h"

#include "actor/LevelInPlay.h"
#include "core/DelayManager.h"
#include "core/EventKeys.h"
#include "core/EventsManager.h"
#include "core/SaveKeys.h"
#include "effects/EffectsManager.h"
#include "flow/ILevel.h"
#include "flow/Level.h"
#include "flow/LevelController.h"
#include "flow/LevelDatas.h"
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
#include "player/PlayerMovementController.h"
#include "ui/AimHint.h"
#include "ui/EndingScreen.h"
#include "presentation/TimeScaleEase.h"
#include "ui/GameScreen.h"
#include "ui/LevelSelectData.h"
#include "ui/LevelSelectScreen.h"
#include "ui/LoadingScreen.h"
#include "ui/MainMenuScreen.h"
#include "ui/ResultScreen.h"
#include "ui/ResultScreenData.h"
#include "ui/ScreensManager.h"

#include <climits>
#include <cmath>
#include <string>

namespace sb {

SB_REGISTER_COMPONENT(LevelManager);

void LevelManager::Reflect(Fields& f) {
    f("showWinScreenDelay", showWinScreenDelay);
    f("showLoseScreenDelay", showLoseScreenDelay);
    f("levels", levels);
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
    const LevelManager* manager = Instance();
    return manager ? manager->Records().Count() : LevelRecords().Count();
}

void LevelManager::SetCompletedLevelsCount(int count) {
    const LevelManager* manager = Instance();
    (manager ? manager->Records() : LevelRecords()).SetCount(count);
}

const LevelDatas* LevelManager::LevelList() const {
    if (const LevelDatas* list = levels.Get()) return list;
    const LevelController* controller = currentLevelController.Get();
    return controller ? controller->levels.Get() : nullptr;
}

int LevelManager::LevelCount() const {
    const LevelDatas* list = LevelList();
    return list ? static_cast<int>(list->AvailableLevels().size()) : 0;
}

LevelRecords LevelManager::Records() const {
    const LevelDatas* list = LevelList();
    return LevelRecords(list ? std::string_view(list->packFolder) : std::string_view());
}

std::string LevelManager::LevelId(int position) const {
    const LevelDatas* list = LevelList();
    if (!list || position < 0 || position >= LevelCount()) return {};
    const auto& all = list->AvailableLevels();
    auto nameAt = [&](int i) {
        const Entity* e = all[static_cast<size_t>(i)].Get();
        return e ? e->Name() : std::string();
    };
    const std::string name = nameAt(position);
    bool taken = name.empty();
    for (int i = 0; i < position && !taken; ++i) taken = nameAt(i) == name;
    // Two levels of a list never share a record; a level keeps its id while the list's order stays.
    return taken ? name + "#" + std::to_string(position + 1) : name;
}

bool LevelManager::IsPlayable(int position) const {
    // Levels up to the first not yet won; once the list is cleared (a count of n or more), all.
    return position >= 0 && position < LevelCount() && position <= CompletedLevelsCount();
}

int LevelManager::PositionOf(int levelIndex) const {
    const int n = LevelCount();
    return n > 0 && levelIndex >= 0 ? levelIndex % n : 0;
}

float LevelManager::ParSeconds() const {
    const LevelController* controller = currentLevelController.Get();
    const auto* level = controller ? dynamic_cast<const Level*>(controller->CurrentLevel()) : nullptr;
    if (level && level->parSeconds > 0) return level->parSeconds;
    const LevelDatas* list = LevelList();
    return list ? list->defaultParSeconds : LevelDatas().defaultParSeconds;
}

void LevelManager::OnActivate() {
    subscriptions += LevelController::OnLevelCreated.Listen(
        [this](LevelController* controller) { currentLevelController = Ref<LevelController>(controller); });
    subscriptions += EventsManager::Instance().Listen(EventKeys::StartGame, *this);
    subscriptions += EventsManager::Instance().Listen(EventKeys::ResultScreenNext, *this);
    for (const char* key : {EventKeys::OpenLevelSelect, EventKeys::LevelSelectPlay, EventKeys::LevelSelectBack,
                            EventKeys::EndingContinue, EventKeys::GameLevelStarted, EventKeys::GameEnemyDown})
        subscriptions += EventsManager::Instance().Listen(key, *this);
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

void LevelManager::OnEvent(std::string_view eventKey, std::span<const std::any> pars) {
    if (eventKey == EventKeys::StartGame) {
        // "Start" plays the level the count chooses, whatever was chosen before; from a menu shown
        // over a level still loaded, that level goes first.
        chosen_.reset();
        if (currentLevelController.Get()) Restart();
        else StartGame();
    } else if (eventKey == EventKeys::RestartGame) {
        Restart();
    } else if (eventKey == EventKeys::ResultScreenNext) {
        if (endingDue_) {
            endingDue_ = false;
            ShowEnding();
            return;
        }
        // After a chosen level: the one after it when won (round the list), the same when lost.
        if (chosen_ && lastWon_ && LevelCount() > 0) chosen_ = (*chosen_ + 1) % LevelCount();
        Restart();
    } else if (eventKey == EventKeys::EndingContinue) {
        chosen_.reset(); // the count has come round: the first level
        Restart();
    } else if (eventKey == EventKeys::OpenLevelSelect) {
        OpenLevelSelect();
    } else if (eventKey == EventKeys::LevelSelectPlay) {
        if (const LevelSelectChoice* choice = LevelSelectChoice::In(pars)) PlayChosen(choice->position);
    } else if (eventKey == EventKeys::LevelSelectBack) {
        if (ScreensManager* screens = ScreensManager::Instance()) screens->ShowScreen<MainMenuScreen>();
    } else if (eventKey == EventKeys::GameLevelStarted) {
        OnBattleStarted();
    } else if (eventKey == EventKeys::GameEnemyDown) {
        if (battleOn_ && dashOpen_) dashCut_ = true;
    }
}

void LevelManager::StartGame() {
    const int levelIndex = chosen_ ? *chosen_ : CompletedLevelsCount();
    if (ScreensManager* screens = ScreensManager::Instance()) screens->ShowScreen<LoadingScreen>();
    LoadingController* loading = LoadingController::Instance();
    if (!loading) {
        Log::Error("LevelManager: no LoadingController in the persistent scene; the level cannot be loaded");
        return;
    }
    loading->Load(SceneTypes::LoadingLevel);
    loading->LoadLevel(0, [this, levelIndex](Scene&) { OnLevelLoaded(levelIndex); });
}

void LevelManager::PlayChosen(int position) {
    if (!IsPlayable(position)) return;
    chosen_ = position;
    // From a menu over a level still loaded (left through a menu), that level goes first.
    if (currentLevelController.Get()) Restart();
    else StartGame();
}

void LevelManager::OpenLevelSelect() {
    LevelSelectData data;
    const LevelDatas* list = LevelList();
    data.title = list && !list->packFolder.empty() ? "Levels: " + list->packFolder : std::string("Levels");
    const LevelRecords records = Records();
    const int count = records.Count();
    const int n = LevelCount();
    data.rows.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const LevelRecord record = records.Read(LevelId(i));
        LevelSelectRow row;
        row.number = i + 1;
        row.locked = i > count;
        row.next = i == count % n;
        row.bestMs = record.bestMs;
        row.marks = record.grade;
        data.rows.push_back(row);
    }
    if (ScreensManager* screens = ScreensManager::Instance()) screens->ShowScreen<LevelSelectScreen>(std::move(data));
}

void LevelManager::ShowEnding() {
    EndingScreenData totals;
    const LevelRecords records = Records();
    totals.levels = LevelCount();
    totals.maxMarks = totals.levels * LevelGrade::MaxMarks;
    for (int i = 0; i < totals.levels; ++i) {
        const LevelRecord record = records.Read(LevelId(i));
        totals.marks += record.grade;
        if (record.bestMs >= 0) {
            ++totals.timedLevels;
            totals.totalMs += record.bestMs;
        }
    }
    if (ScreensManager* screens = ScreensManager::Instance()) screens->ShowScreen<EndingScreen>(totals);
}

void LevelManager::OnLevelLoaded(int levelIndex) {
    LevelController* controller = currentLevelController.Get();
    // A level scene without a controller, or a level list that picks nothing, leaves the loading
    // screen up with the reason in the log rather than a half-started battle.
    if (!controller) {
        Log::Error("LevelManager: the level scene has no LevelController; no level is started");
        return;
    }
    position_ = PositionOf(levelIndex);
    levelNumber_ = chosen_ ? position_ + 1 : RaisedCount(levelIndex);
    // The battle may start inside CreateLevel (a player already at rest); its clock starts here then.
    battleStart_ = Time::GameTime();
    battleOn_ = true;
    bool startedEarly = false;
    dashOpen_ = dashNeeded_ = dashCut_ = chainBroken_ = false;
    hintDue_ = position_ == 0 && !LevelRecords::FirstRunHintDone();
    {
        const uint64_t heard = levelStartedHeard_;
        if (!controller->CreateLevel(levelIndex)) {
            battleOn_ = false;
            return;
        }
        startedEarly = levelStartedHeard_ != heard;
    }
    Subscribe();
    inPlay_ = true;
    if (ScreensManager* screens = ScreensManager::Instance()) {
        screens->ShowScreen<GameScreen>();
        if (auto* hud = dynamic_cast<GameScreen*>(screens->CurrentScreen())) hud->SetLevelNumber(levelNumber_);
    }
    if (LoadingController* loading = LoadingController::Instance()) loading->UnloadScene(SceneTypes::LoadingLevel);
    EventsManager::Instance().Send(EventKeys::GameLevelCreated);
    if (startedEarly) ShowAimHintIfDue();
    if (ILevel* level = controller->CurrentLevel()) level->PostInitialize();
}

void LevelManager::OnBattleStarted() {
    ++levelStartedHeard_;
    if (!battleOn_) return;
    battleStart_ = Time::GameTime();
    ShowAimHintIfDue();
}

void LevelManager::ShowAimHintIfDue() {
    if (!hintDue_) return;
    ScreensManager* screens = ScreensManager::Instance();
    auto* hud = screens ? dynamic_cast<GameScreen*>(screens->CurrentScreen()) : nullptr;
    AimHint* hint = hud && hud->GetEntity().ActiveInHierarchy() ? hud->AimHint() : nullptr;
    if (!hint) return;
    hint->Show();
    hint_ = Ref<AimHint>(*hint);
}

void LevelManager::HideAimHint() {
    hintDue_ = false;
    if (AimHint* hint = hint_.Get()) hint->Hide();
    hint_ = {};
}

void LevelManager::OnDashStart() {
    HideAimHint();
    // The dash before this one breaks the chain if enemies lived when it set off and nothing fell
    // before this one: a blast it set off still counts for it.
    if (dashOpen_ && dashNeeded_ && !dashCut_) chainBroken_ = true;
    dashOpen_ = true;
    dashCut_ = false;
    const LevelController* controller = currentLevelController.Get();
    dashNeeded_ = controller && controller->AliveEnemiesCount() > 0;
}

void LevelManager::Subscribe() {
    // Never twice: a second set of handlers would count one portal entry as two wins.
    UnSubscribe();
    levelSubscriptions_ += EventsManager::Instance().Listen(EventKeys::RestartGame, *this);
    LevelController* controller = currentLevelController.Get();
    if (!controller) return;
    levelSubscriptions_ += controller->OnWinTheGame.Listen([this] { OnWin(); });
    if (Player* player = controller->Player()) {
        levelSubscriptions_ += player->OnPlayerDie.Listen([this] { OnPlayerDie(); });
        if (PlayerMovementController* movement = player->GetMovementController())
            levelSubscriptions_ += movement->OnMovementStartEvent.Listen([this] { OnDashStart(); });
    }
}

void LevelManager::UnSubscribe() { levelSubscriptions_.Clear(); }

void LevelManager::OnWin() {
    // Counted here only: on entering the exit, never on the last kill, a loss or a restart; and
    // only for the level the count stands at, so replaying an earlier one neither skips a level
    // nor takes one back. The count and the level's records are saved as one write.
    const SaveStore::Batch oneWrite(Services::Saves());
    const int n = LevelCount();
    const int count = CompletedLevelsCount();
    const bool wasNext = n > 0 && position_ == count % n;
    if (wasNext) SetCompletedLevelsCount(RaisedCount(count));
    endingDue_ = wasNext && count == n - 1;
    LevelRecords::MarkFirstRunHintDone();

    ResultScreenData result = Summary(true);
    LevelGrade grade;
    const float par = ParSeconds();
    grade.underPar = result.Seconds >= 0 && result.Seconds <= par;
    grade.everyDashCut = !chainBroken_ && !(dashOpen_ && dashNeeded_ && !dashCut_);
    result.Marks = grade.Marks();
    result.UnderPar = grade.underPar;
    result.EveryDashCut = grade.everyDashCut;
    result.ParSeconds = par;
    const LevelRecords records = Records();
    const std::string id = LevelId(position_);
    const double ms = result.Seconds >= 0 ? std::round(static_cast<double>(result.Seconds) * 1000.0) : -1.0;
    const RecordChange change =
        records.RecordWin(id, ms < 0 ? -1 : ms > INT_MAX ? INT_MAX : static_cast<int>(ms), result.Marks);
    result.NewBest = change.NewBest();
    const LevelRecord best = records.Read(id);
    result.BestSeconds = best.bestMs >= 0 ? static_cast<float>(best.bestMs / 1000.0) : -1.0f;
    EndBattleWith(result);
}

void LevelManager::OnPlayerDie() { EndBattleWith(Summary(false)); }

ResultScreenData LevelManager::Summary(bool isWin) const {
    // Summed up now, at the battle's end: the delay below only lets the end play out.
    ResultScreenData result{isWin};
    result.LevelNumber = levelNumber_;
    if (battleOn_ && battleStart_ >= 0) result.Seconds = static_cast<float>(Time::GameTime() - battleStart_);
    if (LevelController* controller = currentLevelController.Get())
        if (const ILevel* level = controller->CurrentLevel()) {
            result.EnemiesTotal = static_cast<int>(level->Enemies().size());
            result.EnemiesCut = result.EnemiesTotal - controller->AliveEnemiesCount();
        }
    return result;
}

void LevelManager::EndBattleWith(const ResultScreenData& result) {
    battleOn_ = false;
    lastWon_ = result.IsWin;
    HideAimHint();
    const bool isWin = result.IsWin;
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
    battleOn_ = false; // no record: the battle was left, not ended
    HideAimHint();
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
