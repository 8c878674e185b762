#include "ui/BombHint.h"

#include "core/EventKeys.h"
#include "core/EventsManager.h"
#include "core/SaveKeys.h"
#include "platform/Log.h"
#include "platform/Reflect.h"
#include "platform/SaveStore.h"
#include "platform/Services.h"
#include "platform/TypeRegistry.h"
#include "ui/GameScreen.h"
#include "ui/ScreensManager.h"

namespace sb {

SB_REGISTER_COMPONENT(BombHint);

namespace {
using Tags::SaveKeys;
// A one-time hint is progress ("Reset progress" shows it again), so it left the settings' keys.
const bool declared = SaveStore::DeclareRange(SaveKeys::BombHintShown, 0, 1) &&
                      SaveStore::DeclareRenamedKey(SaveKeys::BombHintShownBefore, SaveKeys::BombHintShown);
} // namespace

void BombHint::Reflect(Fields& f) {
    f("text", text);
    f("duration", duration);
    f.Require(!text.empty(), "text", "must not be empty");
    f.Require(duration > 0 && duration <= 60, "duration", "must be above 0 and at most 60 seconds");
}

bool BombHint::AlreadyShown() {
    (void)declared;
    const SaveStore* saves = Services::Saves();
    return saves && saves->GetInt(SaveKeys::BombHintShown, 0) != 0;
}

void BombHint::OnActivate() { subscriptions += EventsManager::Instance().Listen(EventKeys::GameLevelStarted, *this, false); }

void BombHint::OnEvent(std::string_view eventKey, std::span<const std::any>) {
    if (eventKey != EventKeys::GameLevelStarted || AlreadyShown()) return;
    ScreensManager* screens = ScreensManager::Instance();
    auto* hud = screens ? dynamic_cast<GameScreen*>(screens->CurrentScreen()) : nullptr;
    if (!hud || !hud->GetEntity().ActiveInHierarchy()) return; // not seen, so not spent
    hud->ShowHelper(text, duration);
    // Without a store (a test, a run with no save folder) the hint shows in every bomb level.
    if (SaveStore* saves = Services::Saves())
        if (!saves->SetInt(SaveKeys::BombHintShown, 1))
            Log::Warning("BombHint: could not save that the bomb hint was shown; it may show again");
}

} // namespace sb
