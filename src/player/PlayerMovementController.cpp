/*
 * Turns a finished aim into a dash and carries it through to a standstill. OnAimingEnd sets the
 * facing and fills dash_, OnUpdate advances that state with frame time, and OnPhysicsStep asks
 * DashRule for a velocity, writes it to the body and calls Stop once the result counts as stopped.
 * isMoving gates both updates, so it is set together with dash_ at the start and cleared in Stop.
 * Rebounds arrive from the targeting component through OnDirectionChanged and work on the same
 * dash state.
 */
#include "player/PlayerMovementController.h"

#include "actor/HealthComponent.h"
#include "actor/PlayerAnimationController.h"
#include "core/EventKeys.h"
#include "core/EventsManager.h"
#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/Time.h"
#include "platform/TypeRegistry.h"
#include "platform/physics/RigidBody.h"
#include "player/InputController.h"
#include "player/Player.h"
#include "player/PlayerControlSettings.h"
#include "player/PlayerTargetingController.h"

namespace sb {

void PlayerMovementController::Reflect(Fields& f) {
    f("body", body);
    f("currentSettings", currentSettings);
    f("animationController", animationController);
    f("targetingController", targetingController);
    f("player", player);
    f("forceForRebound", forceForRebound);
    f("minAimingMagnitude", minAimingMagnitude);
    f("movingTimeAfterRebound", movingTimeAfterRebound);
    f.Require(movingTimeAfterRebound >= 0, "movingTimeAfterRebound", "must not be negative");
}

void PlayerMovementController::OnActivate() {
    subscriptions += InputController::AimingEndEvent.Listen([this](AimingData d) { OnAimingEnd(d); });
    if (PlayerTargetingController* t = targetingController.Get())
        subscriptions += t->OnDirectionChanged.Listen([this] { OnDirectionChanged(); });
}

Vec3 PlayerMovementController::BodyVelocity() const {
    const RigidBody* b = body.Get();
    return b ? b->Velocity() : Vec3(0);
}

// Built anew on each call, so a change to the settings or to this component's fields counts from
// the next call on.
DashTuning PlayerMovementController::Tuning() const {
    if (const PlayerControlSettings* s = currentSettings.Get())
        return DashTuning::From(*s, minAimingMagnitude, movingTimeAfterRebound, forceForRebound);
    DashTuning t;
    t.minStrength = minAimingMagnitude;
    t.timeAfterRebound = movingTimeAfterRebound;
    t.reboundForce = forceForRebound;
    return t;
}

float PlayerMovementController::CurrentAcceleration() const {
    const DashTuning t = Tuning();
    return dash_.braking ? t.slowdownAcceleration : t.maxAcceleration;
}

// Where the dash ends if the current speed falls linearly to zero over the remaining time.
Vec3 PlayerMovementController::EndPosition() const {
    const Transform& t = GetTransform();
    // Only the size of the velocity is used; the offset is laid along the facing, so sideways
    // drift does not bend the prediction.
    return t.Position() + math::NormalizedOrZero(t.Forward()) * DashRule::EndOffset(dash_, math::Magnitude(BodyVelocity()));
}

void PlayerMovementController::OnAimingEnd(AimingData data) {
    if (data.cancelled) return; // the press was lost, not released: no dash, and one under way goes on
    if (math::VecEquals(data.direction, Vec3(0))) {
        Stop(); // a tap ends any dash in progress instead of starting one
        return;
    }
    if (!currentSettings.Get()) return; // an authoring error the template check reports; never a crash
    // The facing goes first because Start is given the transform's forward, and the event goes
    // last so that listeners find the dash already running.
    GetTransform().SetForward(data.direction);
    isMoving = true;
    dash_ = DashRule::Start(Tuning(), GetTransform().Forward(), data.magnitude);
    if (PlayerAnimationController* a = animationController.Get()) a->Run();
    OnMovementStartEvent.Raise();
}

void PlayerMovementController::OnUpdate() {
    if (!isMoving) return;
    DashRule::AdvanceFrame(dash_, Time::FrameTime());
}

void PlayerMovementController::OnPhysicsStep() {
    if (!isMoving) return;
    RigidBody* b = body.Get();
    if (!b) return;
    const Vec3 velocity = DashRule::StepVelocity(dash_, Tuning(), GetTransform().Forward(), b->Velocity(), Time::FrameTime());
    b->SetVelocity(velocity);
    if (DashRule::Stopped(velocity)) Stop();
}

// Leaves isMoving set: the physics step has to keep running to bring the speed down, and it calls
// Stop at the end.
void PlayerMovementController::StopMovement() {
    DashRule::Brake(dash_);
}

void PlayerMovementController::Stop() {
    // Cleared before the health check, so a dead player's dash ends too, and before the events, so
    // listeners see IsMoving() false. A missing player or health component counts as alive.
    isMoving = false;
    const Player* p = player.Get();
    const HealthComponent* health = p ? p->GetHealthComponent() : nullptr;
    if (health && health->Health() <= 0) return; // a dead player gets no idle and no notifications
    if (PlayerAnimationController* a = animationController.Get()) a->Idle();
    OnMovementEndEvent.Raise();
    EventsManager::Instance().Send(EventKeys::GameMovingEnd);
}

void PlayerMovementController::OnDirectionChanged() {
    const Vec3 forward = GetTransform().Forward();
    const Vec3 impulse = DashRule::Rebound(dash_, Tuning(), forward);
    if (RigidBody* b = body.Get()) b->AddForce(impulse, ForceMode::Impulse);
    OnRebound.Raise();
}

void PlayerMovementController::DefaultFreeze() {
    if (RigidBody* b = body.Get()) {
        // X and Z are not frozen here, so the body can slide over the ground plane but neither
        // rise nor tip; Freeze pins those two as well.
        RigidbodyConstraints c;
        c.freezePositionY = true;
        c.freezeRotationX = c.freezeRotationY = c.freezeRotationZ = true;
        b->SetConstraints(c);
    }
}

void PlayerMovementController::Freeze() {
    if (RigidBody* b = body.Get()) {
        RigidbodyConstraints c;
        c.freezePositionX = c.freezePositionY = c.freezePositionZ = true;
        c.freezeRotationX = c.freezeRotationY = c.freezeRotationZ = true;
        b->SetConstraints(c);
    }
}

SB_REGISTER_COMPONENT(PlayerMovementController);

} // namespace sb
