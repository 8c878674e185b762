#pragma once
#include "platform/math/Math.h"

namespace sb {

// An enemy's walk as a pure function of its tuning: the movement controller runs it every physics
// step, and the bot runs the same call over the steps it foresees, so the two cannot part.
namespace EnemyWalk {

// The per-step bound is tuned for this step length and scaled by the time scale alone, so slow
// motion slows the run-up in proportion whatever the physics step is.
constexpr float TuningStep = 0.02f;

// The velocity to give the body for the coming physics step of a walk along `forward` at `speed`:
// the body's present speed, vertical part included, turned to where the enemy faces, then moved
// towards the walking velocity on each ground axis by acceleration × time scale × TuningStep.
Vec3 StepVelocity(Vec3 forward, float speed, float acceleration, float timeScale, Vec3 bodyVelocity);

} // namespace EnemyWalk

} // namespace sb
