#include "ArenaFixture.h"

#include "platform/Time.h"
#include "platform/render/LineRenderer.h"

#include <functional>

namespace sb::test {
namespace {

class AimingInput : public ArenaFixture {
protected:
    InputController& Input() const { return *engine.FindEntity("InputController")->GetComponent<InputController>(); }
    bool Until(const std::function<bool()>& done, int maxFrames = 600) {
        for (int i = 0; i < maxFrames && !done(); ++i) Frames(1);
        return done();
    }
    // The aim visuals: the dashed line is drawn, the arrow's root is shown.
    bool LineShown() const {
        const Entity* line = engine.FindEntity("AimLine");
        return line && line->GetComponent<LineRenderer>()->Enabled();
    }
    bool ArrowShown() const { return engine.FindEntity("AimArrow") != nullptr; }
    // How much of the arrow the mask reveals: its slide along the arrow, 0 for none of it.
    float ArrowRevealed() const { return engine.FindEntity("ArrowMask")->GetTransform().LocalPosition().y; }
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

// The window lost the finger (focus gone, hidden, minimised) in the middle of an aim: the aim
// ends, its visuals go, nothing dashes, and time stays frozen; a dash under way goes on.
TEST_F(AimingInput, ALostPressEndsTheAimWithoutADashAndTimeStaysFrozen) {
    StartLevel();
    AimLog log;
    const Vec3 at = player->GetTransform().Position();
    Pointer::Press({270, 480});
    Frames(1);
    Pointer::Move({270, 330});
    Frames(3);
    ASSERT_TRUE(LineShown());
    ASSERT_TRUE(ArrowShown());
    Pointer::Cancel();
    Frames(1);
    ASSERT_EQ(log.ends.size(), 1u);
    EXPECT_TRUE(log.ends.back().cancelled);
    ExpectAim(log.ends.back(), 0, {0, 0, 0}, "cancelled end");
    EXPECT_FALSE(LineShown());
    EXPECT_FALSE(ArrowShown());
    Frames(30);
    EXPECT_FALSE(movement->IsMoving());
    EXPECT_NEAR(HorizontalSpeed(), 0, 1e-4f);
    EXPECT_NEAR(glm::length(player->GetTransform().Position() - at), 0, 1e-3f);
    EXPECT_NEAR(Time::TimeScale(), 0.1f, 1e-5f) << "time stays frozen";
    Pointer::Release(); // the finger comes back up: that press is already over
    Frames(1);
    EXPECT_EQ(log.ends.size(), 1u);
    Kill(); // and a later end without a drag releases nothing of the lost pull
    ExpectAim(log.ends.back(), 0, {0, 0, 0}, "end at death");
}

TEST_F(AimingInput, APressLostDuringADashLeavesTheDashGoing) {
    StartLevel();
    AimLog log;
    Pull({0, -150});
    ASSERT_TRUE(movement->IsMoving());
    Pointer::Press({270, 480});
    Frames(1);
    Pointer::Cancel();
    Frames(1);
    ASSERT_EQ(log.ends.size(), 2u);
    EXPECT_TRUE(log.ends.back().cancelled);
    EXPECT_TRUE(movement->IsMoving()) << "a lost press is no tap";
    // The next aim is a normal one.
    ASSERT_TRUE(Until([&] { return !movement->IsMoving(); }));
    Frames(30);
    Pull({150, 0});
    EXPECT_TRUE(movement->IsMoving());
    EXPECT_FALSE(log.ends.back().cancelled);
}

// After a full dash, a press that has not moved yet shows no arrow: what a release would do now
// (nothing), not what the previous aim did.
TEST_F(AimingInput, TheArrowShowsOnlyTheAimInProgress) {
    StartLevel();
    Pull({0, -300}); // a full pull
    ASSERT_TRUE(Until([&] { return !movement->IsMoving(); }));
    Frames(30);
    Pointer::Press({270, 480});
    Frames(2);
    ASSERT_TRUE(ArrowShown());
    EXPECT_NEAR(ArrowRevealed(), 0, 1e-6f) << "nothing of the previous aim's arrow";
    Pointer::Move({270, 405}); // a quarter pull
    Frames(1);
    EXPECT_GT(ArrowRevealed(), 0.5f);
    Pointer::Move({270, 480});
    Frames(1);
    Pointer::Release();
    Frames(1);
    EXPECT_FALSE(ArrowShown());
    EXPECT_FALSE(movement->IsMoving());
}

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
