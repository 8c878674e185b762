#include "player/InputController.h"

#include "core/CustomUpdater.h"
#include "core/EventKeys.h"
#include "core/EventsManager.h"
#include "core/NeededRef.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "platform/input/Pointer.h"
#include "player/Player.h"

namespace sb {

namespace {
Vec3 SamplePointer() { return Pointer::Position(); }
} // namespace

void InputController::Reflect(Fields& f) {
    f("maxAimingMagnitude", maxAimingMagnitude);
    f("player", player);
    f.RequireRef("player", player, "is required: the player whose death ends the input");
}

void InputController::OnActivate() {
    if (auto* updater = CustomUpdater::Instance()) subscriptions += updater->ListenUnscaled(*this);
    subscriptions += EventsManager::Instance().Listen(EventKeys::GameLevelStarted, *this);
    if (Player* p = Needed(player, *this, "player")) subscriptions += p->OnPlayerDie.Listen([this] { PlayerOnOnPlayerDie(); });
}

void InputController::OnEvent(std::string_view eventKey, std::span<const std::any> pars) {
    if (eventKey == EventKeys::GameLevelStarted) {
        auto& bus = EventsManager::Instance();
        subscriptions += bus.Listen(EventKeys::GameDraggingStart, *this);
        subscriptions += bus.Listen(EventKeys::GameDraggingEnd, *this);
    } else if (eventKey == EventKeys::GameDraggingStart) {
        firstTouchPos = currentTouchPos = SamplePointer();
        AimingStart();
    } else if (eventKey == EventKeys::GameDraggingEnd) {
        if (PressCancelled::In(pars)) AimingCancel();
        else AimingEnd();
    }
}

void InputController::CustomUpdate(float) {
    if (isAiming) AimingChanged();
}

void InputController::AimingStart() {
    isAiming = true;
    AimingStartEvent.Raise();
}

void InputController::AimingChanged() {
    currentTouchPos = SamplePointer();
    AimingChangedEvent.Raise(GetAimingData());
}

void InputController::AimingEnd() {
    isAiming = false;
    AimingEndEvent.Raise(GetAimingData());
}

// The finger was not lifted: the window lost it. Whatever the pull was, it is no release; the
// stored pull is dropped too, so a later end without a drag (the player's death) releases nothing.
void InputController::AimingCancel() {
    isAiming = false;
    currentTouchPos = firstTouchPos;
    AimingEndEvent.Raise(AimingData::Cancelled());
}

float InputController::GetNormalizedMagnitude(float magnitude) const {
    if (maxAimingMagnitude == 0) return 0;
    return math::InverseLerp(0, maxAimingMagnitude, magnitude);
}

// The pull points away from the finger: dragging down and to the left aims up-screen and right.
AimingData InputController::GetAimingData() const {
    const Vec2 pull(firstTouchPos.x - currentTouchPos.x, firstTouchPos.y - currentTouchPos.y);
    const float length = glm::length(pull);
    const Vec3 direction = length > 0.00001f ? glm::normalize(Vec3(pull.x, 0, pull.y)) : Vec3(0);
    return AimingData(GetNormalizedMagnitude(length), direction);
}

void InputController::PlayerOnOnPlayerDie() { AimingEnd(); }

SB_REGISTER_COMPONENT(InputController);

} // namespace sb
