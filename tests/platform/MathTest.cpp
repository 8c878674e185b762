/*
 * Checks the math helpers against hand-worked values and against each other, from scalars and
 * vectors to quaternions, Euler angles, look rotations and point transforms, with angles in
 * degrees. Exact equality guards values that must come back untouched, such as an endpoint or the
 * fallback for degenerate input, while results prone to rounding go through a tolerance. Rotations
 * are compared through SameRotation or by what they do to a vector, since q and -q turn vectors
 * alike. The tests share only the constants and helpers at the top and keep no state between them.
 */
#include "platform/math/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace sb;
using namespace sb::math;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

bool IsFinite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The slack covers float rounding. A NaN length fails, because comparisons with NaN are false.
bool IsUnit(Quat q) { return std::fabs(glm::length(q) - 1.0f) < 1e-5f; }

::testing::AssertionResult Vec3Near(Vec3 expected, Vec3 actual, float tol = 1e-5f) {
    // Written so that a NaN distance makes the test false and is reported as a failure.
    if (glm::length(actual - expected) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << expected.x << ", " << expected.y << ", "
                                         << expected.z << ") got (" << actual.x << ", " << actual.y
                                         << ", " << actual.z << ")";
}

::testing::AssertionResult SameRotation(Quat expected, Quat actual) {
    // QuatEquals accepts q and -q as equal, so a result in the other hemisphere still passes. It
    // also lets a difference of 0.01 degrees through, so finer checks measure Angle instead.
    if (QuatEquals(expected, actual)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "rotations differ by " << Angle(expected, actual) << " degrees";
}

}  // namespace

// ------------------------------------------------------------------ compare

TEST(MathCompare, Approximately) {
    struct Case {
        float a, b;
        bool expected;
    };
    // The finite pairs bracket the relative tolerance: 0.5 in 1e6 is 5e-7 and passes, while 1e-5
    // in 1 fails. The extreme ones catch a plain difference test: infinity minus infinity is NaN,
    // although equal infinities must match, and max minus -max overflows to infinity.
    const Case cases[] = {
        {1.0f, 1.0f + 1e-7f, true},
        {1.0f, 1.00001f, false},
        {1e6f, 1e6f + 0.5f, true},  // tolerance scales with magnitude
        {-3.0f, 3.0f, false},
        {0.0f, 0.0f, true},
        {0.0f, -0.0f, true},
        {0.0f, 1e-7f, false},  // near zero it is a near-exact comparison
        {kInf, kInf, true},
        {-kInf, -kInf, true},
        {kInf, -kInf, false},
        {kInf, std::numeric_limits<float>::max(), false},
        {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), false},
        {kNaN, kNaN, false},
        {1.0f, kNaN, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Approximately(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(Approximately(c.b, c.a), c.expected) << "symmetry: " << c.b << " vs " << c.a;
    }
}

TEST(MathCompare, QuatEqualsIgnoresSignButNotSmallRotations) {
    const Quat q = Euler(10.0f, 20.0f, 30.0f);
    EXPECT_TRUE(QuatEquals(q, -q));
    EXPECT_TRUE(QuatEquals(q, q * AngleAxis(0.01f, Right())));
    EXPECT_FALSE(QuatEquals(q, q * AngleAxis(1.0f, Right())));
}

// A difference of 1e-6 passes and one of 1e-3 fails; where the limit lies between them is left
// open.
TEST(MathCompare, VecEquals) {
    EXPECT_TRUE(VecEquals(Vec3(1, 2, 3), Vec3(1, 2, 3.000001f)));
    EXPECT_FALSE(VecEquals(Vec3(1, 2, 3), Vec3(1, 2, 3.001f)));
    EXPECT_TRUE(VecEquals(Vec2(1, 2), Vec2(1.000001f, 2)));
    EXPECT_FALSE(VecEquals(Vec2(1, 2), Vec2(1.001f, 2)));
}

// ------------------------------------------------------------------- scalar

TEST(MathScalar, Clamp) {
    EXPECT_EQ(Clamp(-1.0f, 0.0f, 5.0f), 0.0f);
    EXPECT_EQ(Clamp(7.0f, 0.0f, 5.0f), 5.0f);
    EXPECT_EQ(Clamp(2.5f, 0.0f, 5.0f), 2.5f);
    EXPECT_EQ(Clamp01(-0.5f), 0.0f);
    EXPECT_EQ(Clamp01(1.5f), 1.0f);
    EXPECT_EQ(Clamp01(0.25f), 0.25f);
}

// In the 1e8 case, 1 - 1e8 rounds to -1e8 because floats of that size are 8 apart, so the plain
// formula would return 0 instead of 1.
TEST(MathScalar, LerpClampsAndHitsEndpointsExactly) {
    EXPECT_EQ(Lerp(2.0f, 10.0f, 0.5f), 6.0f);
    EXPECT_EQ(Lerp(2.0f, 10.0f, -1.0f), 2.0f);
    EXPECT_EQ(Lerp(2.0f, 10.0f, 2.0f), 10.0f);
    // a + (b - a) * t loses b entirely here.
    EXPECT_EQ(Lerp(1e8f, 1.0f, 1.0f), 1.0f);
    EXPECT_EQ(LerpUnclamped(0.0f, 10.0f, 1.5f), 15.0f);
    EXPECT_EQ(LerpUnclamped(0.0f, 10.0f, -0.5f), -5.0f);

    EXPECT_EQ(Lerp(Vec3(1, 2, 3), Vec3(3, 4, 5), 0.5f), Vec3(2, 3, 4));
    EXPECT_EQ(Lerp(Vec3(1, 2, 3), Vec3(3, 4, 5), 5.0f), Vec3(3, 4, 5));
    EXPECT_EQ(Lerp(Vec3(0.1f, 0.2f, 0.3f), Vec3(1e7f, -3.3f, 7.7f), 1.0f), Vec3(1e7f, -3.3f, 7.7f));
}

TEST(MathScalar, InverseLerp) {
    EXPECT_FLOAT_EQ(InverseLerp(10.0f, 20.0f, 15.0f), 0.5f);
    // A reversed range works the same way: (12.5 - 20) / (10 - 20) = 0.75.
    EXPECT_FLOAT_EQ(InverseLerp(20.0f, 10.0f, 12.5f), 0.75f);
    EXPECT_EQ(InverseLerp(10.0f, 20.0f, 0.0f), 0.0f);
    EXPECT_EQ(InverseLerp(10.0f, 20.0f, 30.0f), 1.0f);
    EXPECT_EQ(InverseLerp(5.0f, 5.0f, 5.0f), 0.0f);  // empty range, not NaN
    EXPECT_EQ(InverseLerp(5.0f, 5.0f, 9.0f), 0.0f);
}

TEST(MathScalar, MoveTowardsFloat) {
    struct Case {
        float current, target, maxDelta, expected;
    };
    // A step of 20 towards a target only 10 away stops on the target instead of overshooting.
    const Case cases[] = {
        {0.0f, 10.0f, 3.0f, 3.0f},   {10.0f, 0.0f, 3.0f, 7.0f},  {0.0f, 10.0f, 20.0f, 10.0f},
        {5.0f, 5.0f, 1.0f, 5.0f},   {0.0f, 10.0f, 0.0f, 0.0f},
        {0.0f, 10.0f, -2.0f, -2.0f},  // negative delta backs away
    };
    for (const Case& c : cases)
        EXPECT_EQ(MoveTowards(c.current, c.target, c.maxDelta), c.expected)
            << c.current << " -> " << c.target << " by " << c.maxDelta;
}

TEST(MathScalar, Repeat) {
    struct Case {
        float t, length, expected;
    };
    // Negative inputs wrap up into the range instead of keeping their sign as fmod would: -10 over
    // 360 gives 350, and -0.5 over 2 gives 1.5.
    const Case cases[] = {
        {370.0f, 360.0f, 10.0f}, {-10.0f, 360.0f, 350.0f}, {720.0f, 360.0f, 0.0f},
        {5.5f, 2.0f, 1.5f},      {-0.5f, 2.0f, 1.5f},      {0.0f, 360.0f, 0.0f},
        {-1e-6f, 360.0f, 0.0f},  // 360 - 1e-6 rounds to 360 in float
        {3.0f, 0.0f, 0.0f},      // no period: 0, not NaN
        {3.0f, -2.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const float r = Repeat(c.t, c.length);
        EXPECT_FLOAT_EQ(r, c.expected) << "Repeat(" << c.t << ", " << c.length << ")";
        // The range is half-open, so a result that rounds up to length itself has to become 0. A
        // length of zero or less has no such range to check.
        if (c.length > 0.0f) {
            EXPECT_GE(r, 0.0f);
            EXPECT_LT(r, c.length);
        }
    }
}

TEST(MathScalar, DeltaAngle) {
    struct Case {
        float current, target, expected;
    };
    // Results lie in (-180, 180], so an exact half turn is reported as +180 in both directions, as
    // for 0 to 180 and 180 to 0. From 350 to 10 the raw difference of -340 gains a full turn and
    // becomes 20.
    const Case cases[] = {
        {0, 90, 90},     {90, 0, -90},    {350, 10, 20},    {10, 350, -20}, {0, 180, 180},
        {180, 0, 180},   {0, -180, 180},  {0, 540, 180},    {720, 45, 45},  {-45, 45, 90},
        {179, -179, 2},  {-179, 179, -2}, {1e5f, 1e5f, 0},  {30, 30, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(DeltaAngle(c.current, c.target), c.expected, 1e-4f)
            << c.current << " -> " << c.target;
}

// ------------------------------------------------------------------- vector

TEST(MathVector, MoveTowardsVec3) {
    const Vec3 from(1, 2, 3);
    // The points are 10 apart along z, so a step of 4 ends at z = 7 and a step of 10 is just
    // enough to arrive.
    const Vec3 to(1, 2, 13);
    EXPECT_TRUE(Vec3Near(Vec3(1, 2, 7), MoveTowards(from, to, 4.0f)));
    EXPECT_EQ(MoveTowards(from, to, 10.0f), to);  // exact arrival
    EXPECT_EQ(MoveTowards(from, to, 100.0f), to);
    EXPECT_EQ(MoveTowards(from, from, 1.0f), from);  // zero distance, no NaN
    EXPECT_EQ(MoveTowards(from, from, 0.0f), from);
    EXPECT_EQ(MoveTowards(from, to, 0.0f), from);
}

TEST(MathVector, NormalizedOrZero) {
    EXPECT_TRUE(Vec3Near(Vec3(0.6f, 0.8f, 0), NormalizedOrZero(Vec3(3, 4, 0))));
    EXPECT_EQ(NormalizedOrZero(Vec3(0)), Vec3(0));
    // This and the next check bracket the cut-off: a length of 5e-6 counts as zero, while 2e-5
    // still yields a direction.
    EXPECT_EQ(NormalizedOrZero(Vec3(5e-6f, 0, 0)), Vec3(0));
    EXPECT_TRUE(Vec3Near(Vec3(0, 0, -1), NormalizedOrZero(Vec3(0, 0, -2e-5f))));
    // The squared length overflows float; must not collapse to zero.
    EXPECT_TRUE(Vec3Near(Vec3(0.6f, 0.8f, 0), NormalizedOrZero(Vec3(3e30f, 4e30f, 0))));
}

TEST(MathVector, ClampMagnitude) {
    // The length is 5, so a limit of 5 must leave v exactly as it is, and a limit of 2 scales it
    // by 2/5 to (0, 1.2, 1.6).
    const Vec3 v(0, 3, 4);
    EXPECT_EQ(ClampMagnitude(v, 10.0f), v);
    EXPECT_EQ(ClampMagnitude(v, 5.0f), v);
    EXPECT_TRUE(Vec3Near(Vec3(0, 1.2f, 1.6f), ClampMagnitude(v, 2.0f)));
    EXPECT_EQ(ClampMagnitude(v, 0.0f), Vec3(0));
    EXPECT_EQ(ClampMagnitude(v, -1.0f), Vec3(0));  // no flipped direction
}

TEST(MathVector, ReflectAndProjectAcceptAnyNormalLength) {
    // The normal's length has to cancel out. At scale 5, dot(v, n) is -5 and dot(n, n) is 25, so
    // the reflection adds 10/25 of (0, 5, 0), which is 2 in y and turns -1 into 1.
    for (float scale : {1.0f, 5.0f, 0.01f}) {
        const Vec3 n = Vec3(0, 1, 0) * scale;
        EXPECT_TRUE(Vec3Near(Vec3(1, 1, 0), Reflect(Vec3(1, -1, 0), n))) << scale;
        EXPECT_TRUE(Vec3Near(Vec3(1, 0, 3), ProjectOnPlane(Vec3(1, 2, 3), n))) << scale;
    }
    const Vec3 n = NormalizedOrZero(Vec3(1, 1, 0));
    EXPECT_TRUE(Vec3Near(Vec3(0, 1, 0), Reflect(Vec3(-1, 0, 0), n)));
    EXPECT_NEAR(glm::dot(ProjectOnPlane(Vec3(2, 7, -3), n), n), 0.0f, 1e-5f);

    // A zero normal defines no plane, so the input comes back unchanged rather than as the NaN of
    // 0 / 0.
    EXPECT_EQ(Reflect(Vec3(1, 2, 3), Vec3(0)), Vec3(1, 2, 3));
    EXPECT_EQ(ProjectOnPlane(Vec3(1, 2, 3), Vec3(0)), Vec3(1, 2, 3));
}

TEST(MathVector, Angle) {
    struct Case {
        Vec3 from, to;
        float expected;
    };
    // The last pair has squared lengths of about 1e61, far beyond float's range, and must still
    // give 90.
    const Case cases[] = {
        {Vec3(1, 0, 0), Vec3(0, 1, 0), 90.0f},
        {Vec3(1, 0, 0), Vec3(-1, 0, 0), 180.0f},
        {Vec3(1, 0, 0), Vec3(1, 1, 0), 45.0f},
        {Vec3(0.1f, 0.2f, 0.3f), Vec3(0.3f, 0.6f, 0.9f), 0.0f},  // naive acos goes NaN here
        {Vec3(0.1f, 0.2f, 0.3f), Vec3(-0.3f, -0.6f, -0.9f), 180.0f},
        {Vec3(1, 0, 0), Vec3(1, 1e-3f, 0), 0.0572958f},  // acos of a float cos is off by ~5%
        {Vec3(0), Vec3(1, 0, 0), 0.0f},
        {Vec3(1, 0, 0), Vec3(1e-6f, 0, 0), 0.0f},
        {Vec3(3e30f, 0, 0), Vec3(0, 4e30f, 0), 90.0f},
    };
    for (const Case& c : cases) {
        const float a = Angle(c.from, c.to);
        EXPECT_NEAR(a, c.expected, 1e-4f) << "case expecting " << c.expected;
        EXPECT_NEAR(Angle(c.to, c.from), a, 1e-6f);
    }
}

TEST(MathVector, SignedAngleFollowsRotationDirection) {
    // Positive about +y turns forward to right.
    EXPECT_NEAR(SignedAngle(Forward(), Right(), Up()), 90.0f, 1e-5f);
    EXPECT_NEAR(SignedAngle(Right(), Forward(), Up()), -90.0f, 1e-5f);
    EXPECT_NEAR(SignedAngle(Forward(), Right(), -Up()), -90.0f, 1e-5f);
    // The axis supplies only the sign. The result is the full angle of about 78.9 degrees, not the
    // 45 degrees that would remain after flattening both vectors onto the ground plane.
    EXPECT_NEAR(SignedAngle(Forward(), Vec3(1, 5, 1), Vec3(0, 3, 0)), Angle(Forward(), Vec3(1, 5, 1)),
                1e-5f);
    EXPECT_EQ(SignedAngle(Vec3(0), Right(), Up()), 0.0f);
    // Must agree with the rotation it describes.
    const Vec3 axis = NormalizedOrZero(Vec3(1, 2, -1));
    // The cross product makes from perpendicular to the axis, so the whole turn shows up between
    // from and its rotated copy. A start tilted towards the axis would show less than 70 degrees.
    const Vec3 from = NormalizedOrZero(glm::cross(axis, Vec3(0, 0, 1)));
    EXPECT_NEAR(SignedAngle(from, Rotate(AngleAxis(-70.0f, axis), from), axis), -70.0f, 1e-3f);
}

// --------------------------------------------------------------- quaternion

TEST(MathQuat, AngleAxisMatchesHandedness) {
    const Quat yaw = AngleAxis(90.0f, Up());
    EXPECT_TRUE(Vec3Near(Right(), Rotate(yaw, Forward())));
    EXPECT_TRUE(Vec3Near(-Forward(), Rotate(yaw, Right())));
    EXPECT_TRUE(Vec3Near(Up(), Rotate(yaw, Up())));
    // glm itself (radians) agrees, so our degree wrapper adds no sign flip.
    EXPECT_TRUE(SameRotation(glm::angleAxis(glm::radians(90.0f), Up()), yaw));

    // The axis need not be a unit vector. A zero axis has no direction to turn about and yields
    // the identity.
    EXPECT_TRUE(SameRotation(yaw, AngleAxis(90.0f, Vec3(0, 7, 0))));
    EXPECT_EQ(AngleAxis(45.0f, Vec3(0)), Identity());
}

// In the 0.01 degree check the dot product is the cosine of half the angle, about 1 - 3.8e-9.
// Floats just below 1 are 6e-8 apart, so that value is stored as 1 and the angle would be lost.
TEST(MathQuat, AngleBetweenRotations) {
    const Quat q = Euler(30.0f, -20.0f, 10.0f);
    EXPECT_EQ(Angle(q, q), 0.0f);
    // The dot product is about -1 here, so its sign has to be dropped before it is turned into an
    // angle.
    EXPECT_NEAR(Angle(q, -q), 0.0f, 1e-4f);
    EXPECT_NEAR(Angle(q, q * AngleAxis(90.0f, Right())), 90.0f, 1e-3f);
    EXPECT_NEAR(Angle(Identity(), AngleAxis(270.0f, Up())), 90.0f, 1e-3f);  // the short way
    EXPECT_NEAR(Angle(Identity(), AngleAxis(180.0f, Up())), 180.0f, 1e-3f);
    // acos of a float dot rounds this to exactly 0.
    EXPECT_NEAR(Angle(Identity(), AngleAxis(0.01f, Right())), 0.01f, 1e-5f);
}

TEST(MathQuat, SlerpAndNlerp) {
    const Quat a = AngleAxis(10.0f, Up());
    const Quat b = AngleAxis(100.0f, Up());
    EXPECT_TRUE(SameRotation(AngleAxis(55.0f, Up()), Slerp(a, b, 0.5f)));
    // A quarter of the way through the 90 degrees between a and b: 10 + 0.25 * 90 = 32.5.
    EXPECT_TRUE(SameRotation(AngleAxis(32.5f, Up()), Slerp(a, b, 0.25f)));
    EXPECT_TRUE(SameRotation(a, Slerp(a, b, -1.0f)));
    EXPECT_TRUE(SameRotation(b, Slerp(a, b, 2.0f)));
    EXPECT_TRUE(SameRotation(AngleAxis(190.0f, Up()), SlerpUnclamped(a, b, 2.0f)));
    // Nlerp matches Slerp at the ends and the midpoint but turns at an uneven speed in between, so
    // only those points have an expected angle as simple as this.
    EXPECT_TRUE(SameRotation(AngleAxis(55.0f, Up()), Nlerp(a, b, 0.5f)));
    EXPECT_TRUE(SameRotation(b, Nlerp(a, b, 3.0f)));

    // Shortest path even when the target arrives in the other hemisphere.
    const Quat far = AngleAxis(350.0f, Up());  // -10 degrees, stored with w < 0
    // Guards the setup. If both quaternions lay in the same hemisphere, the two checks below would
    // pass without exercising the sign flip; without that flip the halfway point would be 175
    // degrees, the long way round.
    ASSERT_LT(glm::dot(Identity(), far), 0.0f);
    EXPECT_TRUE(SameRotation(AngleAxis(-5.0f, Up()), Slerp(Identity(), far, 0.5f)));
    EXPECT_TRUE(SameRotation(AngleAxis(-5.0f, Up()), Nlerp(Identity(), far, 0.5f)));

    // Near-identical inputs must not divide by sin(0).
    const Quat almost = a * AngleAxis(1e-4f, Right());
    // The difference between a and almost is below what QuatEquals can see, so at each t the
    // result must still count as a.
    for (float t : {0.0f, 0.3f, 1.0f}) {
        EXPECT_TRUE(IsUnit(Slerp(a, a, t)));
        EXPECT_TRUE(SameRotation(a, Slerp(a, almost, t)));
        EXPECT_TRUE(IsUnit(Nlerp(a, almost, t)));
    }
}

TEST(MathQuat, FromToRotation) {
    // For opposite vectors the cross product vanishes and infinitely many half turns are correct.
    // The loop therefore checks where from lands and how large the turn is, not which axis was
    // chosen.
    const std::vector<std::pair<Vec3, Vec3>> cases = {
        {Right(), Up()},
        {Forward(), Right()},
        {Vec3(1, 2, 3), Vec3(-2, 0.5f, 4)},
        {Vec3(0, 0, 5), Vec3(0, 0, 2)},  // parallel
        {Forward(), -Forward()},         // opposite ones need a made-up axis
        {Up(), -Up()},
        {Right(), -Right()},
        {Vec3(1, 2, 3), Vec3(-1, -2, -3)},
        {Vec3(1, 0, 0), Vec3(-1, 1e-4f, 0)},  // nearly opposite
    };
    for (const auto& [from, to] : cases) {
        const Quat q = FromToRotation(from, to);
        EXPECT_TRUE(IsUnit(q));
        // Only directions matter: the inputs have various lengths, and a rotation cannot turn one
        // length into another, so both sides are normalized first.
        EXPECT_TRUE(Vec3Near(NormalizedOrZero(to), Rotate(q, NormalizedOrZero(from))))
            << "from (" << from.x << ", " << from.y << ", " << from.z << ")";
        // Minimal: the rotation angle is just the angle between the vectors.
        EXPECT_NEAR(Angle(Identity(), q), Angle(from, to), 1e-3f);
    }
    // Turning a horizontal direction around is a yaw, so up survives.
    EXPECT_TRUE(Vec3Near(Up(), Rotate(FromToRotation(Forward(), -Forward()), Up())));
    EXPECT_EQ(FromToRotation(Vec3(0), Up()), Identity());
    EXPECT_EQ(FromToRotation(Up(), Vec3(0)), Identity());
}

TEST(MathQuat, RotateTowards) {
    const Quat from = Identity();
    const Quat to = AngleAxis(90.0f, Right());
    const Quat step = RotateTowards(from, to, 30.0f);
    EXPECT_NEAR(Angle(from, step), 30.0f, 1e-3f);
    // Together with the check above this shows that the step lies on the direct path: 30 degrees
    // done and 60 left add up to the full 90.
    EXPECT_NEAR(Angle(step, to), 60.0f, 1e-3f);
    // The target itself has to come back, not an interpolation that rounds close to it, so that
    // repeated steps settle on it.
    EXPECT_EQ(RotateTowards(from, to, 90.0f), to);  // lands exactly
    EXPECT_EQ(RotateTowards(from, to, 500.0f), to);
    // No angle is left here, so a fraction computed as step over remaining angle would divide by
    // zero.
    EXPECT_EQ(RotateTowards(to, to, 5.0f), to);
    EXPECT_TRUE(SameRotation(from, RotateTowards(from, to, 0.0f)));
}

// -------------------------------------------------------------------- euler

TEST(MathEuler, AxisOrderIsZThenXThenY) {
    struct Case {
        Vec3 euler, input, expected;
    };
    // In the cases with two angles the wrong order ends on a different axis. For {90, 90, 0},
    // yawing first would take forward to right, and the pitch about that same axis would then
    // leave it there instead of pointing it down.
    const Case cases[] = {
        {{0, 90, 0}, Forward(), Right()},
        {{90, 0, 0}, Forward(), -Up()},  // positive pitch looks down
        {{0, 0, 90}, Right(), Up()},
        // x before y: pitch down first, then yawing leaves down alone.
        {{90, 90, 0}, Forward(), -Up()},
        // z before x: roll right onto up, then pitch carries up to forward.
        {{90, 0, 90}, Right(), Forward()},
        // z before y: roll leaves forward alone, then yaw.
        {{0, 90, 90}, Forward(), Right()},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Vec3Near(c.expected, Rotate(Euler(c.euler), c.input)))
            << "Euler(" << c.euler.x << ", " << c.euler.y << ", " << c.euler.z << ")";
}

TEST(MathEuler, RoundTripsCanonicalAngles) {
    // Inputs with pitch in (-90, 90); expected output is each wrapped to [0, 360).
    const Vec3 cases[] = {
        {0, 0, 0},       {10, 20, 30},    {-30, 45, -60},    {89, 10, 20},     {-89, 200, 359},
        {45, 720, -370}, {0, 180, 180},   {60, -170, 170},   {89.9f, 33, 77},  {-89.99f, 12, -34},
        {0.001f, 0, 0},  {-0.001f, -0.001f, -0.001f},
    };
    for (const Vec3& e : cases) {
        const Vec3 out = EulerAngles(Euler(e));
        for (int i = 0; i < 3; ++i) {
            // A small negative angle such as -0.001 has to wrap to just under 360 without becoming
            // 360 itself.
            EXPECT_GE(out[i], 0.0f);
            EXPECT_LT(out[i], 360.0f);
        }
        // Near the pole yaw and roll trade off, so compare the rotation too.
        EXPECT_TRUE(SameRotation(Euler(e), Euler(out)));
        if (std::fabs(e.x) < 89.5f) {
            // DeltaAngle compares modulo a full turn, so -30 going in and 330 coming out count as
            // equal, where plain subtraction would give 360.
            const Vec3 delta(DeltaAngle(e.x, out.x), DeltaAngle(e.y, out.y), DeltaAngle(e.z, out.z));
            EXPECT_TRUE(Vec3Near(Vec3(0), delta, 1e-2f))
                << "in (" << e.x << ", " << e.y << ", " << e.z << ") out (" << out.x << ", " << out.y
                << ", " << out.z << ")";
        }
    }
}

TEST(MathEuler, RoundTripsEveryRotationIncludingPoles) {
    // Sweep that hits both poles and the far side of pitch (x in (90, 270)).
    const float pitches[] = {-180, -135, -90, -89.999f, -45, 0, 45, 89.999f, 90, 90.001f, 135, 270};
    // The yaw and roll steps are exact in float, so both loops do reach 180: 12 pitches, 9 yaws
    // and 7 rolls make 756 rotations.
    for (float x : pitches)
        for (float y = -180.0f; y <= 180.0f; y += 45.0f)
            for (float z = -180.0f; z <= 180.0f; z += 60.0f) {
                const Quat q = Euler(x, y, z);
                const Vec3 out = EulerAngles(q);
                // Stops at the first NaN, which is what asin returns when rounding pushes its
                // argument past 1, as can happen at a pole.
                ASSERT_TRUE(IsFinite(out));
                for (int i = 0; i < 3; ++i) {
                    EXPECT_GE(out[i], 0.0f);
                    EXPECT_LT(out[i], 360.0f);
                }
                // Pitch comes back within 90 degrees of level, so inputs from the far side return
                // as an equivalent triple: (135, 0, 0) is the same rotation as (45, 180, 180).
                EXPECT_TRUE(out.x <= 90.0f || out.x >= 270.0f) << out.x;
                EXPECT_TRUE(SameRotation(q, Euler(out))) << x << ", " << y << ", " << z;
            }
}

TEST(MathEuler, PoleReportsYawOnly) {
    // At a pole, yaw and roll turn about the same vertical axis, so only their combination is
    // defined and roll is reported as 0. Looking straight up they add, so yaw 30 with roll 20
    // equals yaw 50; looking straight down roll is subtracted from yaw.
    const Vec3 up = EulerAngles(Euler(-90.0f, 30.0f, 20.0f));
    EXPECT_NEAR(up.x, 270.0f, 1e-3f);
    EXPECT_EQ(up.z, 0.0f);
    EXPECT_TRUE(SameRotation(Euler(-90.0f, 30.0f, 20.0f), Euler(up)));

    const Vec3 down = EulerAngles(Euler(90.0f, 0.0f, 0.0f));
    EXPECT_NEAR(down.x, 90.0f, 1e-3f);
    EXPECT_NEAR(down.y, 0.0f, 1e-3f);
    EXPECT_EQ(down.z, 0.0f);
}

TEST(MathEuler, IgnoresQuaternionScale) {
    const Quat q = Euler(20.0f, 40.0f, 60.0f);
    // Scaling all four components does not change which rotation is meant, so the length has to be
    // divided out before any angle is taken.
    EXPECT_TRUE(Vec3Near(EulerAngles(q), EulerAngles(q * 3.0f), 1e-3f));
    // A zero quaternion has no length to divide by and must give zero angles rather than NaN.
    EXPECT_EQ(EulerAngles(Quat(0.0f, 0.0f, 0.0f, 0.0f)), Vec3(0));
}

// ------------------------------------------------------------ look rotation

TEST(MathLookRotation, FacesForwardAndKeepsUpright) {
    // The last direction is only about 0.6 degrees from straight up, close to the point where the
    // up vector can no longer fix the roll.
    const Vec3 directions[] = {
        Forward(), Right(), -Forward(), Vec3(1, 1, 1), Vec3(-3, -2, 0.5f), Vec3(0, 0.99f, 0.01f),
    };
    for (const Vec3& d : directions) {
        const Quat q = LookRotation(d);
        EXPECT_TRUE(IsUnit(q));
        EXPECT_TRUE(Vec3Near(NormalizedOrZero(d), Rotate(q, Forward())));
        EXPECT_NEAR(Rotate(q, Right()).y, 0.0f, 1e-5f) << "rolled";
        // A level right vector alone would also allow a roll of 180 degrees; a positive y here
        // rules that out.
        EXPECT_GT(Rotate(q, Up()).y, 0.0f) << "upside down";
    }
    EXPECT_TRUE(SameRotation(AngleAxis(90.0f, Up()), LookRotation(Vec3(5, 0, 0))));
    EXPECT_TRUE(SameRotation(AngleAxis(180.0f, Up()), LookRotation(-Forward())));
}

TEST(MathLookRotation, HonoursCustomUp) {
    const Quat q = LookRotation(Forward(), Vec3(1, 1, 0));  // up not perpendicular
    EXPECT_TRUE(Vec3Near(NormalizedOrZero(Vec3(1, 1, 0)), Rotate(q, Up())));
    EXPECT_TRUE(Vec3Near(Forward(), Rotate(q, Forward())));

    // Recovers an arbitrary rotation from its own axes.
    const Quat r = Euler(25.0f, -130.0f, 40.0f);
    // Forward and up together determine the third axis, so these two are enough to rebuild r. The
    // factors 4 and 0.5 show that only their directions count.
    EXPECT_TRUE(SameRotation(r, LookRotation(Rotate(r, Forward()) * 4.0f, Rotate(r, Up()) * 0.5f)));
}

TEST(MathLookRotation, DegenerateInputs) {
    EXPECT_EQ(LookRotation(Vec3(0)), Identity());
    // Too short to give a direction, in line with the cut-off seen for NormalizedOrZero.
    EXPECT_EQ(LookRotation(Vec3(1e-6f, 0, 0)), Identity());

    struct Case {
        Vec3 forward, up;
    };
    // An up vector that is zero or parallel to forward leaves the roll undetermined, so the loop
    // asks only for a unit quaternion that faces the right way.
    const Case parallel[] = {
        {Up(), Up()}, {-Up(), Up()}, {Vec3(0, 3, 0), Vec3(0, 0.5f, 0)}, {Right(), -Right()},
        {Forward(), Vec3(0)},
    };
    for (const Case& c : parallel) {
        const Quat q = LookRotation(c.forward, c.up);
        EXPECT_TRUE(IsUnit(q));
        EXPECT_TRUE(Vec3Near(NormalizedOrZero(c.forward), Rotate(q, Forward())));
    }
    // Looking straight up behaves like pitching up from level.
    EXPECT_TRUE(SameRotation(Euler(-90.0f, 0.0f, 0.0f), LookRotation(Up())));
}

// ---------------------------------------------------------------- transform

TEST(MathTransform, TransformPoint) {
    // Forward scaled by 2 is (0, 0, 2), the yaw turns it to (2, 0, 0), and adding the position
    // gives (5, 2, 3). Translating before rotating would swing the position around as well.
    const Vec3 p = TransformPoint(Vec3(3, 2, 3), AngleAxis(90.0f, Up()), Vec3(2), Forward());
    EXPECT_TRUE(Vec3Near(Vec3(5, 2, 3), p));  // scale, then rotate, then translate
}

TEST(MathTransform, InverseUndoesTransform) {
    const Vec3 position(1, -2, 5);
    const Quat rotation = Euler(10.0f, 70.0f, -30.0f);
    // Uneven scale, with one negative axis, makes the order matter: the inverse has to take off
    // the position, then the rotation, and the scale last.
    const Vec3 scale(2, 0.5f, -3);
    const Vec3 point(0.3f, 4, -1);
    const Vec3 world = TransformPoint(position, rotation, scale, point);
    EXPECT_TRUE(Vec3Near(point, InverseTransformPoint(position, rotation, scale, world), 1e-4f));
}

TEST(MathTransform, InverseWithZeroScaleStaysFinite) {
    // A zero scale flattens y, so the original value cannot be recovered. Dividing 7 by 0 would
    // give infinity; that component is reported as 0, while x still becomes 4 / 2 = 2.
    const Vec3 scale(2, 0, 1);
    const Vec3 local = InverseTransformPoint(Vec3(0), Identity(), scale, Vec3(4, 7, 1));
    EXPECT_TRUE(IsFinite(local));
    EXPECT_EQ(local, Vec3(2, 0, 1));
}
