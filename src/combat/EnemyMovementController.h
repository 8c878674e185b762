#pragma once
#include "actor/IMovement.h"
#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/math/Math.h"

namespace sb {

class Enemy;
class RigidBody;

// Walks an enemy's body along this component's facing, one physics step at a time, with a
// bounded change of speed; a standing enemy's body is held still. The enemy drives it from its
// own physics step.
class EnemyMovementController final : public Component, public IMovement {
public:
    Ref<Enemy> enemy; // the owner, for its animation controller
    Ref<RigidBody> body;
    // Bounds the change of the horizontal velocity per physics step: acceleration × time scale × 0.02.
    float acceleration = 0;
    float speed = 0;

    void Reflect(Fields& f) override;

    // One physics step of walking (along this transform's forward) or standing (velocity zero).
    // The run trigger is set when walking starts and the stop trigger when it ends.
    void TryMove(bool isMoving);
    void PlayRunAnimation();

    bool IsMoving() const override { return isMovedInLastFrame; }
    Vec3 BodyVelocity() const override;
    Vec3 Velocity() const { return velocity; }
    Vec3 DesiredVelocity() const { return desiredVelocity; }

private:
    Vec3 velocity{0};
    Vec3 desiredVelocity{0};
    bool isMovedInLastFrame = false;
};

} // namespace sb
