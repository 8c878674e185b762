#include "ArenaFixture.h"

#include "actor/PlayerAnimationController.h"
#include "platform/Time.h"
#include "platform/animation/Animator.h"

namespace sb::test {
namespace {

class Dash : public ArenaFixture {
protected:
    // Frames until braking starts (or `limit` frames pass); returns the game time it started.
    double RunUntilBraking(int limit = 240) {
        for (int f = 0; f < limit; ++f) {
            Frames(1);
            if (movement->IsSlowDowning()) return Time::GameTime();
        }
        return -1;
    }
    void RunUntilStopped(int limit = 300) {
        for (int f = 0; f < limit && movement->IsMoving(); ++f) Frames(1);
    }
    Animator& PlayerAnimator() const { return *player->GetEntity().GetComponent<Animator>(); }
};

TEST_F(Dash, ATapWhileStandingStillEndsAMovementAndIdles) {
    StartLevel();
    int ends = 0;
    movement->OnMovementEndEvent.Subscribe([&] { ++ends; });
    Tap();
    EXPECT_EQ(keys.Count(EventKeys::GameMovingEnd), 1) << "time control waits for this to slow time again";
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(PlayerAnimator().IsTriggerSet(PlayerAnimationController::IdleTrigger));
    EXPECT_FALSE(movement->IsMoving());
}

TEST_F(Dash, TheSpeedFollowsTheStrengthAboveAFloorAndBrakingStartsAtTheSameTimeForAll) {
    UseSettings(10, 20, 1, 20); // braking 1 + 10 / 20 s after the release
    ASSERT_FLOAT_EQ(movement->minAimingMagnitude, 0.2f);
    const struct {
        float pullPixels; // of a 300 px full pull
        float speed;
    } cases[] = {
        {30, 2},  // strength 0.1 is raised to the floor of 0.2
        {150, 5},
        {300, 10},
        {450, 10}, // past full strength
    };
    double releasedAt = 0;
    auto token = InputController::AimingEndEvent.Subscribe([&](AimingData) { releasedAt = Time::GameTime(); });
    StartLevel();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pullPixels);
        Place(player->GetEntity(), {-8, 0, -15});
        body->SetVelocity(Vec3(0));
        Frames(30);
        Pull({0, -c.pullPixels}, 1);
        ASSERT_TRUE(movement->IsMoving());
        // Part of the release frame ran at the slowed scale before the release snapped it back.
        const double braking = RunUntilBraking();
        EXPECT_NEAR(braking - releasedAt, 1.5, 2.0 / 60);
        EXPECT_NEAR(HorizontalSpeed(), c.speed, 0.05f) << "cruise speed when braking starts";
        RunUntilStopped();
        ASSERT_FALSE(movement->IsMoving());
    }
    InputController::AimingEndEvent.Unsubscribe(token);
}

TEST_F(Dash, AReboundMidRunGivesAShortRunBeforeBraking) {
    UseSettings(10, 20, 1, 20);
    Place(player->GetEntity(), {4, 0, -12});
    StartLevel();
    double reboundAt = -1;
    int rebounds = 0;
    movement->OnRebound.Subscribe([&] {
        ++rebounds;
        reboundAt = Time::GameTime();
    });
    Pull({-300, 0}); // aims east, at the wall whose face is at x = 12
    for (int f = 0; f < 120 && rebounds == 0; ++f) Frames(1);
    ASSERT_EQ(rebounds, 1);
    ASSERT_FALSE(movement->IsSlowDowning()) << "the rebound comes before the 1.5 s run is over";
    EXPECT_NEAR(player->GetTransform().Forward().y, 0, 1e-6f) << "the facing stays on the ground";
    const double braking = RunUntilBraking();
    EXPECT_NEAR(braking - reboundAt, movement->movingTimeAfterRebound, 2.0 / 60);
    EXPECT_LT(body->Velocity().x, 0) << "running back the way it came";
    RunUntilStopped();
    EXPECT_EQ(rebounds, 1);
    EXPECT_EQ(keys.Count(EventKeys::GameMovingEnd), 1);
}

// The player dies mid-dash with a finger on the screen: the input's aim end comes first.
struct DeathCase {
    const char* what;
    Vec2 heldPull; // where the finger is when the blow lands
    bool dashControlled;
};
class DashAtDeath : public Dash, public ::testing::WithParamInterface<DeathCase> {};

TEST_P(DashAtDeath, TheLastAimDecidesBetweenBrakingAndCoastingAndNothingIsAnnounced) {
    const DeathCase& c = GetParam();
    Place(player->GetEntity(), {-8, 0, -15});
    StartLevel();
    movement->DefaultFreeze(); // as the level does once the player has landed
    int ends = 0;
    movement->OnMovementEndEvent.Subscribe([&] { ++ends; });
    Pull({0, -300});
    Frames(10);
    ASSERT_TRUE(movement->IsMoving());
    Pointer::Press({270, 480});
    Frames(1);
    Pointer::Move(Vec2(270, 480) + c.heldPull);
    Frames(1);
    const float speed = HorizontalSpeed();
    ASSERT_GT(speed, 5);

    Kill();
    EXPECT_EQ(movement->IsMoving(), c.dashControlled);
    if (c.dashControlled) {
        EXPECT_TRUE(movement->IsSlowDowning()) << "switched to braking at once";
        EXPECT_TRUE(math::VecEquals(player->GetTransform().Forward(), {1, 0, 0})) << "turned along the last aim";
        RunUntilStopped();
        EXPECT_FALSE(movement->IsMoving());
        EXPECT_LT(HorizontalSpeed(), 0.01f) << "braked to a standstill";
    } else {
        Frames(10);
        EXPECT_GT(HorizontalSpeed(), speed * 0.9f) << "left to coast";
    }
    EXPECT_EQ(keys.Count(EventKeys::GameMovingEnd), 0);
    EXPECT_EQ(ends, 0);
    Pointer::Release();
    Frames(1);
}

INSTANTIATE_TEST_SUITE_P(Cases, DashAtDeath,
                         ::testing::Values(DeathCase{"AimHeld", {-150, 0}, true}, DeathCase{"FingerNotMoved", {0, 0}, false}),
                         [](const auto& p) { return std::string(p.param.what); });

TEST_F(Dash, ThePredictedEndOfARestingPlayerIsWhereItStands) {
    StartLevel();
    // A body resting on the ground still jitters by a hair under gravity.
    EXPECT_LT(math::Distance(movement->EndPosition(), player->GetTransform().Position()), 1e-3f) << "before any dash";
    Place(player->GetEntity(), {-8, 0, -15});
    Pull({0, -300});
    RunUntilStopped();
    ASSERT_FALSE(movement->IsMoving());
    Frames(2);
    EXPECT_LT(math::Distance(movement->EndPosition(), player->GetTransform().Position()), 1e-3f) << "after one";
}

} // namespace
} // namespace sb::test
