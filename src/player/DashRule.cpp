/*
 * Works a dash out as plain arithmetic on a DashState the caller keeps. Start fills the state,
 * StepVelocity reads it before a physics step, and AdvanceFrame moves its clock until Brake sets
 * the target to zero.
 */
#include "player/DashRule.h"

#include "player/PlayerControlSettings.h"

namespace sb {

DashTuning DashTuning::From(const PlayerControlSettings& s, float minStrength, float timeAfterRebound, float reboundForce) {
    return DashTuning{s.maxSpeed, s.maxAcceleration, s.maxMovementTime, s.maxSlowdownAcceleration,
                      minStrength,  timeAfterRebound,  reboundForce};
}

namespace DashRule {

float Strength(float magnitude, float minStrength) {
    return magnitude < minStrength ? minStrength : magnitude > 1 ? 1.0f : magnitude;
}

DashState Start(const DashTuning& t, Vec3 forward, float magnitude) {
    DashState s;
    s.desiredVelocity = math::NormalizedOrZero(forward) * (t.maxSpeed * Strength(magnitude, t.minStrength));
    // The speed-up time is added whatever the pull, so a weak pull makes a slower dash, not a
    // shorter one: speed 10, acceleration 20 and time 0.5 give 1 second.
    s.movingTime = t.maxMovementTime + t.maxSpeed / t.maxAcceleration;
    return s;
}

Vec3 StepVelocity(const DashState& state, const DashTuning& t, Vec3 forward, Vec3 bodyVelocity, float step) {
    Vec3 v = math::NormalizedOrZero(forward) * math::Magnitude(bodyVelocity);
    const float change = (state.braking ? t.slowdownAcceleration : t.maxAcceleration) * step;
    v.x = math::MoveTowards(v.x, state.desiredVelocity.x, change);
    v.z = math::MoveTowards(v.z, state.desiredVelocity.z, change);
    return v;
}

bool Stopped(Vec3 velocity) { return math::Approximately(math::Magnitude(velocity), 0); }

bool AdvanceFrame(DashState& state, float frameTime) {
    // Tested before the clock moves, so braking starts one call after the time is reached: with 1
    // second and frames of 0.4, the fourth call returns true.
    if (state.timer >= state.movingTime && !state.braking) {
        Brake(state);
        return true;
    }
    state.timer += frameTime;
    return false;
}

float EndOffset(const DashState& state, float speed) { return speed * (state.movingTime - state.timer) * 0.5f; }

void Brake(DashState& state) {
    state.braking = true;
    state.desiredVelocity = Vec3(0);
}

Vec3 ReboundFacing(Vec3 forward, Vec3 normal) {
    const Vec3 r = math::Reflect(forward, normal);
    const Vec3 flat = math::NormalizedOrZero(Vec3(r.x, 0, r.z));
    return math::VecEquals(flat, Vec3(0)) ? -forward : flat;
}

Vec3 Rebound(DashState& state, const DashTuning& t, Vec3 forward) {
    // While braking the old target has length zero, so the new one is zero too and the dash still
    // stops.
    state.desiredVelocity = forward * math::Magnitude(state.desiredVelocity);
    state.movingTime = t.timeAfterRebound;
    state.timer = 0;
    return forward * t.reboundForce;
}

} // namespace DashRule

} // namespace sb
