/*
 * Drives the enemy's body by setting its velocity on each physics step, as Enemy decides through
 * TryMove. The run and idle animations are requested only when walking starts or stops, which the
 * flag from the previous step reveals. Without a body the animations still change but nothing
 * moves.
 */
#include "combat/EnemyMovementController.h"

#include "actor/PlayerAnimationController.h"
#include "combat/Enemy.h"
#include "combat/EnemyWalk.h"
#include "platform/Reflect.h"
#include "platform/Time.h"
#include "platform/Transform.h"
#include "platform/TypeRegistry.h"
#include "platform/physics/RigidBody.h"

namespace sb {

SB_REGISTER_COMPONENT(EnemyMovementController);

void EnemyMovementController::Reflect(Fields& f) {
    f("enemy", enemy);
    f("body", body);
    f("acceleration", acceleration);
    f("speed", speed);
    f.RequireRef("body", body, "is required: the body the enemy walks with");
    f.Require(acceleration >= 0, "acceleration", "must not be negative");
    f.Require(speed >= 0, "speed", "must not be negative");
}

Vec3 EnemyMovementController::BodyVelocity() const {
    const RigidBody* b = body.Get();
    return b ? b->Velocity() : Vec3(0);
}

// Also called by Enemy when an attack starts while it may walk: TryMove would not ask again in the
// middle of a walk.
void EnemyMovementController::PlayRunAnimation() {
    if (Enemy* e = enemy.Get())
        if (PlayerAnimationController* a = e->GetAnimationController()) a->Run();
}

void EnemyMovementController::TryMove(bool isMoving) {
    RigidBody* b = body.Get();
    if (isMoving) {
        if (!isMovedInLastFrame) PlayRunAnimation();
        // This component's own forward, not that of the model Enemy turns.
        const Vec3 forward = GetTransform().Forward();
        desiredVelocity = forward * speed;
        velocity = EnemyWalk::StepVelocity(forward, speed, acceleration, Time::TimeScale(), BodyVelocity());
        if (b) b->SetVelocity(velocity);
    } else {
        if (isMovedInLastFrame)
            if (Enemy* e = enemy.Get())
                if (PlayerAnimationController* a = e->GetAnimationController()) a->Idle();
        // Every standing step: this also cancels gravity and pushes.
        if (b) b->SetVelocity(Vec3(0));
    }
    // Updated last, since both branches compare against the previous step. For steps still, walk,
    // walk, still, Run is requested on the second and Idle on the fourth.
    isMovedInLastFrame = isMoving;
}

} // namespace sb
