#pragma once
#include "actor/IMovement.h"
#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Ref.h"
#include "player/AimingData.h"
#include "player/DashRule.h"

namespace sb {

class RigidBody;
class PlayerControlSettings;
class PlayerAnimationController;
class PlayerTargetingController;
class Player;

// Runs the dash on the player's body: a run-up and cruise towards a target velocity along the
// facing, then braking to a standstill, after which time slows again. The dash does not steer;
// the facing changes only at the start and at a rebound off a wall.
class PlayerMovementController final : public Component, public IMovement {
public:
    Ref<RigidBody> body;
    Ref<PlayerControlSettings> currentSettings;
    Ref<PlayerAnimationController> animationController;
    Ref<PlayerTargetingController> targetingController;
    Ref<Player> player;
    float forceForRebound = 420;
    float minAimingMagnitude = 0;
    float movingTimeAfterRebound = 0.3f;

    Event<> OnMovementStartEvent;
    Event<> OnMovementEndEvent;
    Event<> OnRebound;

    void Reflect(Fields& f) override;

    bool IsMoving() const override { return isMoving; }
    Vec3 BodyVelocity() const override;
    RigidBody* Body() const { return body.Get(); }
    Vec3 EndPosition() const;
    float CurrentAcceleration() const;
    bool IsSlowDowning() const { return dash_.braking; }
    // The dash's numbers as they stand now (all zero but the controller's own without settings).
    DashTuning Tuning() const;

    void StopMovement();
    void DefaultFreeze();
    void Freeze();

    void OnAimingEnd(AimingData data);
    void OnDirectionChanged();

protected:
    void OnActivate() override;
    void OnUpdate() override;
    void OnPhysicsStep() override;

private:
    void Stop();

    DashState dash_;
    bool isMoving = false;
};

} // namespace sb
