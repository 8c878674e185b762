#include "ArenaFixture.h"

#include "platform/Time.h"

namespace sb::test {
namespace {

class AimingInput : public ArenaFixture {
protected:
    InputController& Input() const { return *engine.FindEntity("InputController")->GetComponent<InputController>(); }
};

void ExpectAim(const AimingData& d, float magnitude, Vec3 direction, const char* what) {
    EXPECT_NEAR(d.magnitude, magnitude, 1e-5f) << what;
    EXPECT_TRUE(math::VecEquals(d.direction, direction))
        << what << ": " << d.direction.x << " " << d.direction.y << " " << d.direction.z;
}

TEST_F(AimingInput, APullGivesItsStrengthAndTheReverseDirectionOnTheGround) {
    const struct {
        const char* what;
        Vec2 pull;
        float maxAimingMagnitude;
        float magnitude;
        Vec3 direction;
    } cases[] = {
        {"tap", {0, 0}, 600, 0, {0, 0, 0}},
        {"300 px down", {0, -300}, 600, 0.5f, {0, 0, 1}},
        {"1200 px left saturates", {-1200, 0}, 600, 1, {1, 0, 0}},
        {"no full-strength length", {0, -300}, 0, 0, {0, 0, 1}},
    };
    StartLevel();
    AimLog log;
    for (const auto& c : cases) {
        Input().maxAimingMagnitude = c.maxAimingMagnitude;
        const size_t before = log.ends.size();
        Pull(c.pull);
        ASSERT_EQ(log.ends.size(), before + 1) << c.what;
        ExpectAim(log.ends.back(), c.magnitude, c.direction, c.what);
        ASSERT_FALSE(log.changes.empty());
        ExpectAim(log.changes.back(), c.magnitude, c.direction, c.what);
    }
}

TEST_F(AimingInput, TheReleaseKeepsTheAimOfTheLastRenderedFrame) {
    StartLevel();
    AimLog log;
    Pointer::Press({270, 480});
    Frames(1);
    Pointer::Move({270, 330}); // 150 of 300 px down
    Frames(2);
    // The finger jerks sideways in the very frame it lifts; that position is never sampled.
    Pointer::Move({570, 330});
    Pointer::Release();
    Frames(1);
    ASSERT_EQ(log.ends.size(), 1u);
    ExpectAim(log.ends.back(), 0.5f, {0, 0, 1}, "end");
}

// The player dies with no aim in progress: the end is still raised once, from what the last drag
// left behind.
struct IdleDeath {
    const char* what;
    bool dragFirst;
    float magnitude;
    Vec3 direction;
};
class AimingInputAtDeath : public AimingInput, public ::testing::WithParamInterface<IdleDeath> {};

TEST_P(AimingInputAtDeath, DeathWithNoAimInProgressStillEndsAnAimOnce) {
    const IdleDeath& c = GetParam();
    StartLevel();
    AimLog log;
    if (c.dragFirst) Pull({150, 0}, 1); // 150 px right aims left
    const size_t before = log.ends.size();
    Kill();
    ASSERT_EQ(log.ends.size(), before + 1);
    ExpectAim(log.ends.back(), c.magnitude, c.direction, c.what);
    Frames(5);
    EXPECT_EQ(log.ends.size(), before + 1) << "nothing more ends";
}

INSTANTIATE_TEST_SUITE_P(Cases, AimingInputAtDeath,
                         ::testing::Values(IdleDeath{"BeforeAnyDrag", false, 0, {0, 0, 0}},
                                           IdleDeath{"AfterAFinishedDrag", true, 0.5f, {-1, 0, 0}}),
                         [](const auto& p) { return std::string(p.param.what); });

TEST_F(AimingInput, AnAimFollowsTheFingerEveryRenderedFrameWhileTimeIsAlmostStopped) {
    StartLevel();
    engine.FindEntity("TimeController")->SetActive(false); // hold the scale where the test puts it
    Time::SetTimeScale(0.001f);
    AimLog log;
    Pointer::Press({270, 480});
    Frames(1);
    const size_t first = log.changes.size();
    for (int f = 1; f <= 10; ++f) {
        Pointer::Move({270, 480 - 10.0f * f});
        Frames(1);
        ASSERT_EQ(log.changes.size(), first + f) << "frame " << f;
        EXPECT_NEAR(log.changes.back().magnitude, 10.0f * f / 300, 1e-5f) << "frame " << f;
    }
    EXPECT_EQ(log.starts, 1);
    Pointer::Release();
    Frames(1);
}

} // namespace
} // namespace sb::test
