#include "ui/GameScreen.h"

#include "actor/LevelInPlay.h"
#include "core/DelayManager.h"
#include "core/EventKeys.h"
#include "core/EventsManager.h"
#include "core/NeededRef.h"
#include "core/SaveKeys.h"
#include "platform/SaveStore.h"
#include "platform/Services.h"
#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"

#include <charconv>
#include <climits>
#include <string>

namespace sb {

SB_REGISTER_COMPONENT(GameScreen);

namespace {
// No level yet (or the level scene already gone) reads as no enemies rather than a crash.
int AliveEnemies() { return LevelInPlay::Current().AliveEnemiesCount(); }
} // namespace

void GameScreen::Reflect(Fields& f) {
    f("enemiesCounter", enemiesCounter);
    f("helperTexts", helperTexts);
    f("killedEnemiesHelperRoot", killedEnemiesHelperRoot);
    f("killedEnemiesAnimationDuration", killedEnemiesAnimationDuration);
    f("killedEnemiesText", killedEnemiesText);
    f("levelText", levelText);
    f("aimHint", aimHint);
    f.RequireRef("enemiesCounter", enemiesCounter, "is required: the living-enemies counter");
    f.Require(killedEnemiesAnimationDuration >= 0, "killedEnemiesAnimationDuration", "must not be negative");
}

void GameScreen::OnActivate() {
    EventsManager& bus = EventsManager::Instance();
    subscriptions += bus.Listen(EventKeys::GameEnemyDown, *this, false);
    subscriptions += bus.Listen(EventKeys::GameLevelCreated, *this, false);
}

void GameScreen::OnEvent(std::string_view eventKey, std::span<const std::any>) {
    if (eventKey == EventKeys::GameLevelCreated) {
        startEnemiesCount = AliveEnemies();
        // The message belongs to the previous level: hide it and drop its pending hide too.
        CancelHelperHide();
        if (Entity* root = killedEnemiesHelperRoot.Get()) root->SetActive(false);
        if (sb::AimHint* hint = aimHint.Get()) hint->Hide(); // the flow shows it again where it is due
        ApplyLevelNumber();
        SetEnemiesCount();
    } else if (eventKey == EventKeys::GameEnemyDown) {
        SetEnemiesCount();
    }
}

void GameScreen::SetEnemiesCount() {
    const int killed = startEnemiesCount - AliveEnemies();
    const IngameHelperTexts* texts = helperTexts.Get();
    const std::string& text = texts ? texts->GetKilledEnemiesText(killed) : std::string();
    // A count without a row leaves a message that is already up on its own timer.
    if (!text.empty()) ShowHelper(text, killedEnemiesAnimationDuration);
    ApplySetEnemiesCount(AliveEnemies());
}

void GameScreen::ShowHelper(const std::string& text, float seconds) {
    CancelHelperHide();
    if (Entity* root = killedEnemiesHelperRoot.Get()) root->SetActive(true);
    if (Text* label = killedEnemiesText.Get()) label->text = text;
    if (DelayManager* delays = DelayManager::Instance()) {
        // The hide runs on the delay manager, so it still fires while the HUD is hidden; it
        // holds the container by handle, never the screen by pointer.
        killEnemiesRoutine = delays->ExecuteInTime(seconds, [root = killedEnemiesHelperRoot] {
            if (Entity* e = root.Get()) e->SetActive(false);
        });
    }
}

void GameScreen::ApplyLevelNumber() {
    Text* label = levelText.Get();
    if (!label) return;
    if (levelNumber_ > 0) {
        label->text = LevelPrefix + std::to_string(levelNumber_);
        return;
    }
    // The count picked the level being created and only changes on a win, so it is read here.
    const SaveStore* saves = Services::Saves();
    const int count = saves ? saves->GetInt(Tags::SaveKeys::LevelsCompletedCount, 0) : 0;
    // Past INT_MAX the count stays there, and so does the number.
    const int number = count < 0 ? 1 : count < INT_MAX ? count + 1 : count;
    label->text = LevelPrefix + std::to_string(number);
}

void GameScreen::ApplySetEnemiesCount(int alive) {
    Text* counter = Needed(enemiesCounter, *this, "enemiesCounter");
    if (!counter) return;
    // Formatted into a buffer: building it from std::string pieces trips a false -Wrestrict in
    // g++ 12's optimiser.
    char buffer[24] = {CounterPrefix[0]};
    static_assert(std::char_traits<char>::length(CounterPrefix) == 1);
    const char* end = std::to_chars(buffer + 1, buffer + sizeof buffer, alive).ptr;
    counter->text.assign(buffer, static_cast<size_t>(end - buffer));
}

void GameScreen::CancelHelperHide() {
    if (!killEnemiesRoutine) return;
    if (DelayManager* delays = DelayManager::Instance()) delays->StopExecuter(killEnemiesRoutine);
    killEnemiesRoutine = {};
}

} // namespace sb
