#include "presentation/TimeController.h"

#include "actor/LevelInPlay.h"
#include "core/EventKeys.h"
#include "core/EventsManager.h"
#include "core/NeededRef.h"
#include "platform/Reflect.h"
#include "platform/Time.h"
#include "platform/TypeRegistry.h"
#include "player/InputController.h"
#include "presentation/TimeScaleEase.h"
#include "presentation/TimeSettings.h"


namespace sb {

void TimeController::Reflect(Fields& f) {
    f("timeSettings", timeSettings);
    f.RequireRef("timeSettings", timeSettings, "is required: the level's time scales");
}

// Deactivation ends these; an eased change under way keeps running until it reaches its target
// (TimeScaleEase).
void TimeController::OnActivate() {
    auto& bus = EventsManager::Instance();
    subscriptions += bus.Listen(EventKeys::GameLevelStarted, *this);
    subscriptions += bus.Listen(EventKeys::GameLevelCreated, *this);
    subscriptions += bus.Listen(EventKeys::GameMovingEnd, *this);
    subscriptions += InputController::AimingEndEvent.Listen([this](AimingData d) { OnAimingEnd(d); });
    if (Event<bool>* levelEnd = LevelInPlay::Current().LevelEndEvent())
        subscriptions += levelEnd->Listen([this](bool win) { OnLevelEnd(win); });
}

void TimeController::OnEvent(std::string_view eventKey, std::span<const std::any>) {
    if (eventKey == EventKeys::GameLevelStarted || eventKey == EventKeys::GameMovingEnd) TryFreeze();
    else if (eventKey == EventKeys::GameLevelCreated) UnFreeze();
}

void TimeController::OnAimingEnd(AimingData data) {
    if (!math::Approximately(data.magnitude, 0) && !math::VecEquals(data.direction, Vec3(0))) UnFreeze();
}

void TimeController::OnLevelEnd(bool isWin) {
    const TimeSettings* s = Needed(timeSettings, *this, "timeSettings");
    if (!s) return;
    SetTimeScale(isWin ? s->winTimeScale : s->deathTimeScale, s->durationToSwitchOnDeath, true);
}

void TimeController::CompleteMainTask() {
    isMainTaskCompleted = true;
    if (const TimeSettings* s = Needed(timeSettings, *this, "timeSettings")) SetTimeScale(s->defaultTimeScale, s->durationToSwitch, true);
}

void TimeController::TryFreeze() {
    const TimeSettings* s = Needed(timeSettings, *this, "timeSettings");
    if (isMainTaskCompleted || !s) return;
    SetTimeScale(s->frozenTimeScale, s->durationToSwitch, true);
}

void TimeController::UnFreeze() {
    const TimeSettings* s = Needed(timeSettings, *this, "timeSettings");
    if (isMainTaskCompleted || !s) return;
    SetTimeScale(s->defaultTimeScale, 0, false);
}

// Never leaves an earlier change half-way: it lands on its own target first. The ease runs on the
// persistent TimeScaleEase, so it also runs to its target when this level goes mid-way.
void TimeController::SetTimeScale(float scale, float switchDuration, bool isSmooth) {
    TimeScaleEase* ease = TimeScaleEase::Instance(); // null only while the engine shuts down
    if (isSmooth && ease) {
        ease->Begin(scale, switchDuration); // lands a change under way first
        return;
    }
    if (ease) ease->Finish();
    TimeScaleEase::Apply(scale);
}

SB_REGISTER_COMPONENT(TimeController);

} // namespace sb
