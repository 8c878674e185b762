#include "combat/EnemyWalk.h"

#include <gtest/gtest.h>

namespace sb {
namespace {

// The walk's run-up, one physics step at a time: the present speed turned to the facing, then
// moved towards the walking speed on each ground axis by acceleration × time scale × 0.02.
TEST(EnemyWalk, EachStepTurnsThePresentSpeedToTheFacingAndMovesItTowardsTheWalkByABoundedChange) {
    struct Row {
        const char* what;
        Vec3 forward;
        float timeScale;
        Vec3 bodyVelocity, expected;
    };
    // Speed 3, acceleration 10: a change of 0.2 per step at normal speed.
    const Row rows[] = {
        {"from rest: the first step's change only", {0, 0, 1}, 1, {0, 0, 0}, {0, 0, 0.2f}},
        {"in slow motion the change shrinks with the time scale", {0, 0, 1}, 0.5f, {0, 0, 0}, {0, 0, 0.1f}},
        {"a sideways speed is turned to the facing first", {0, 0, 1}, 1, {2, 0, 0}, {0, 0, 2.2f}},
        {"a fall counts in the present speed", {0, 0, 1}, 1, {0, -1, 0}, {0, 0, 1.2f}},
        {"close to the walking speed: no overshoot", {0, 0, 1}, 1, {0, 0, 2.9f}, {0, 0, 3}},
        {"faster than the walk: slowed by the change", {0, 0, 1}, 1, {0, 0, 5}, {0, 0, 4.8f}},
        {"each ground axis on its own", {0.6f, 0, 0.8f}, 1, {0, 0, 0}, {0.2f, 0, 0.2f}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const Vec3 v = EnemyWalk::StepVelocity(r.forward, 3, 10, r.timeScale, r.bodyVelocity);
        EXPECT_NEAR(v.x, r.expected.x, 1e-5f);
        EXPECT_NEAR(v.y, r.expected.y, 1e-5f);
        EXPECT_NEAR(v.z, r.expected.z, 1e-5f);
    }
}

} // namespace
} // namespace sb
