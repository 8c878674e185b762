/*
 * Computes one physics step of an enemy's walk from its arguments alone, keeping no state.
 */
#include "combat/EnemyWalk.h"

namespace sb::EnemyWalk {

Vec3 StepVelocity(Vec3 forward, float speed, float acceleration, float timeScale, Vec3 bodyVelocity) {
    const Vec3 desired = forward * speed;
    Vec3 velocity = math::NormalizedOrZero(forward) * math::Magnitude(bodyVelocity);
    const float step = acceleration * timeScale * TuningStep;
    // With acceleration 10 and time scale 1, x and z each change by at most 0.2 per step; y is not
    // bounded.
    velocity.x = math::MoveTowards(velocity.x, desired.x, step);
    velocity.z = math::MoveTowards(velocity.z, desired.z, step);
    return velocity;
}

} // namespace sb::EnemyWalk
