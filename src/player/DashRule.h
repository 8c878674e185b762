#pragma once
#include "platform/math/Math.h"

namespace sb {

class PlayerControlSettings;

// The numbers a dash runs on: the settings asset's four and the movement controller's own.
struct DashTuning {
    float maxSpeed = 0;
    float maxAcceleration = 0;
    float maxMovementTime = 0;
    float slowdownAcceleration = 0;
    float minStrength = 0;
    float timeAfterRebound = 0;
    float reboundForce = 0; // the impulse a rebound gives the body, along the new facing

    static DashTuning From(const PlayerControlSettings& settings, float minStrength, float timeAfterRebound,
                           float reboundForce);
};

// Where a dash stands between physics steps: what it is steering for, and its clock.
struct DashState {
    Vec3 desiredVelocity{0};
    float movingTime = 0; // how long the run lasts before braking; shorter after a rebound
    float timer = 0;      // game seconds of the run so far
    bool braking = false;
};

// The dash's rules, free of any body or component: the movement controller runs the player's
// dash on them, and the bot foresees dashes with the very same calls, so the two cannot part.
// A caller supplies the body: its velocity before each physics step, and the wall that turns it.
namespace DashRule {

// The pull's magnitude as the dash uses it: at least the least strength, at most 1.
float Strength(float magnitude, float minStrength);

// A dash that starts now along `forward` (unit, on the ground) at the pull's `magnitude`.
DashState Start(const DashTuning& tuning, Vec3 forward, float magnitude);

// The velocity to give the body for the coming physics step of `step` seconds: its present speed
// turned along the facing (the dash does not drift sideways), then moved towards the target on
// each ground axis by the acceleration of the phase.
Vec3 StepVelocity(const DashState& state, const DashTuning& tuning, Vec3 forward, Vec3 bodyVelocity, float step);

// Whether a velocity that StepVelocity gave ends the dash: it has braked to a standstill.
bool Stopped(Vec3 velocity);

// Once a frame: the run's time is up and braking begins (true), or the clock goes on.
bool AdvanceFrame(DashState& state, float frameTime);

// How far ahead along the facing the dash is taken to end, at `speed`: the speed falling
// linearly to zero over the run's time left (negative once that time has passed, while braking).
// The player's strike reaches no body beyond it.
float EndOffset(const DashState& state, float speed);

// Braking from now on, to a standstill.
void Brake(DashState& state);

// The facing after meeting a wall with `normal`, kept on the ground: a normal a hair off the
// horizontal (as the physics reports for upright walls) would tilt it, and the dash's velocity
// would keep a vertical part that braking never clears. Head-on or degenerate: straight back.
Vec3 ReboundFacing(Vec3 forward, Vec3 normal);

// The dash after its facing turned to `forward`: the same target speed along it and the shorter
// run after a rebound. Returns the impulse to give the body.
Vec3 Rebound(DashState& state, const DashTuning& tuning, Vec3 forward);

} // namespace DashRule

} // namespace sb
