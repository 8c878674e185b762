/*
 * Plays whole exchanges in the arena through pointer pulls and placed entities, and checks what
 * comes out: velocity, time scale, bus keys, health and the ragdoll. Tests that need a dash call
 * StartLevel first, then pull and follow the movement controller frame by frame. The rebound and
 * hazard tests leave the level unstarted and only place the player and step.
 */
#include "ArenaFixture.h"

#include "actor/PuppetController.h"
#include "effects/EffectsManager.h"
#include "periphery/PingPongMover.h"
#include "platform/Time.h"
#include "platform/animation/Animator.h"
#include "platform/ragdoll/Puppet.h"
#include "player/PlayerControlSettings.h"

namespace sb::test {
namespace {

class PlayerArena : public ArenaFixture {};

TEST_F(PlayerArena, APullDownAndLeftDashesUpAndRightAtTheAimedSpeedAndBrakesOnTime) {
    StartLevel();
    EXPECT_NEAR(Time::TimeScale(), 0.1f, 1e-4) << "standing, time runs slowed";
    const Vec3 start = player->GetTransform().Position();
    Pull({-100, -100}); // down and to the left: 141 px of a 300 px full pull
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1.0f) << "a release snaps time back";
    ASSERT_TRUE(movement->IsMoving());
    const double released = Time::GameTime();
    const auto& s = *movement->currentSettings;
    // The length of the drag over a full pull: 141.4 / 300 = 0.471. That is above the 0.2 floor on
    // aiming strength, so the expected speed is maxSpeed times this value.
    const float strength = std::sqrt(2.0f) * 100 / 300;

    // The peak has to be collected during the run, since the speed has dropped again by the time
    // the loop ends.
    float fastest = 0;
    double brakingAt = -1;
    for (int f = 0; f < 240 && movement->IsMoving(); ++f) {
        Frames(1);
        fastest = std::max(fastest, HorizontalSpeed());
        // Only the first braking frame is kept. If braking is never seen, the -1 stays and the
        // timing check below fails.
        if (brakingAt < 0 && movement->IsSlowDowning()) brakingAt = Time::GameTime();
    }
    const Vec3 moved = player->GetTransform().Position() - start;
    EXPECT_GT(moved.x, 1);
    EXPECT_GT(moved.z, 1);
    EXPECT_NEAR(moved.x, moved.z, 0.05f) << "along the diagonal";
    EXPECT_NEAR(fastest, s.maxSpeed * strength, 0.05f);
    // The time to braking does not depend on the strength: a maxMovementTime of 1, a maxSpeed of
    // 10 and a maxAcceleration of 20 would give 1 + 10 / 20 = 1.5 s. Two frames of tolerance allow
    // for sampling once per frame.
    EXPECT_NEAR(brakingAt - released, s.maxMovementTime + s.maxSpeed / s.maxAcceleration, 2.0 / 60);
    EXPECT_EQ(keys.Count(EventKeys::GameMovingEnd), 1) << "one stop, one notification";
    Frames(30);
    EXPECT_NEAR(Time::TimeScale(), 0.1f, 1e-4) << "time slows again after the stop";
}

TEST_F(PlayerArena, ATapEndsADashAndASecondReleaseTurnsTheSpeedIntoTheNewDirection) {
    StartLevel();
    Pull({0, -300});
    Frames(10);
    ASSERT_TRUE(movement->IsMoving());
    const float speed = HorizontalSpeed();

    Pull({100, -100}, 1); // right and down: aims up-screen and to the left
    Frames(1);
    const Vec3 v = body->Velocity();
    // The vertical speed is dropped before normalizing, because only the direction on the ground
    // comes from the aim.
    EXPECT_TRUE(math::VecEquals(math::NormalizedOrZero(Vec3(v.x, 0, v.z)), glm::normalize(Vec3(-1, 0, 1))));
    EXPECT_GT(HorizontalSpeed(), speed * 0.8f) << "the speed carries over into the new direction";

    // Counted from here, so the check below sees only the end raised by the tap, whatever the two
    // pulls have sent.
    const int endsBefore = keys.Count(EventKeys::GameMovingEnd);
    Tap();
    EXPECT_FALSE(movement->IsMoving());
    EXPECT_EQ(keys.Count(EventKeys::GameMovingEnd), endsBefore + 1);
}

TEST_F(PlayerArena, DragsBeforeTheLevelStartsAreIgnored) {
    // SetUp has switched the arena's own starter off and StartLevel is not called, so the level
    // has not begun when this pull arrives.
    Pull({0, -300});
    EXPECT_FALSE(movement->IsMoving());
    EXPECT_EQ(keys.Count(EventKeys::GameDraggingStart), 1) << "the surface sent its key; nobody listened";
}

TEST_F(PlayerArena, RaysStrikeATargetOncePerAttackCycleAndStartTheSwingOnce) {
    Entity& target = *engine.FindEntity("Target");
    auto* health = target.GetComponent<HealthComponent>();
    // With 3 points the target survives the hit: one strike leaves 2, and a second one would show
    // as 1.
    health->SetHealth(3);
    int hits = 0, swings = 0;
    health->OnHitEvent().Subscribe([&](DamageInfo) { ++hits; });
    targeting->OnAttackStarted.Subscribe([&] { ++swings; });
    Place(player->GetEntity(), {0, 0, -6});
    StartLevel();
    Pull({0, -300}); // straight down: a full-strength dash up-screen at the target
    for (int f = 0; f < 120; ++f) Frames(1);
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(swings, 1);
    EXPECT_EQ(health->Health(), 2);
    auto* animator = player->GetEntity().GetComponent<Animator>();
    EXPECT_NE(animator, nullptr);
}

TEST_F(PlayerArena, AWallAheadReflectsTheFacingAndReboundsEvenAtRest) {
    Place(player->GetEntity(), {11.2f, 0, 0}, {1, 0, 0}); // the east wall's face is at x = 12
    int rebounds = 0;
    movement->OnRebound.Subscribe([&] { ++rebounds; });
    Frames(3);
    EXPECT_EQ(rebounds, 1);
    const Vec3 f = player->GetTransform().Forward();
    // A dot product above 0.9999 keeps the facing within about 0.8 degrees of straight back from
    // the wall.
    EXPECT_GT(glm::dot(f, Vec3(-1, 0, 0)), 0.9999f) << f.x << " " << f.y << " " << f.z;
    // Half of the speed that forceForRebound gives this mass is enough, as frames may have passed
    // since the rebound.
    EXPECT_LT(body->Velocity().x, -0.5f * movement->forceForRebound / body->Mass()) << "thrown off the wall";
    EXPECT_FALSE(movement->IsMoving()) << "a rebound at rest starts no dash";
}

TEST_F(PlayerArena, AMovingHazardCostsOneHitAndAHazardAtRestNone) {
    auto* health = player->GetHealthComponent();
    health->SetHealth(5);
    Entity& hazard = *engine.FindEntity("Hazard");
    // The hazard sweeps along x between -4 and 4 at z = 8; stand in its way.
    Place(player->GetEntity(), {0, 0, 8.2f});
    // Stops on the first frame that costs health, or after 1.5 s. Two hits within that frame would
    // leave 3 and fail the check below.
    for (int f = 0; f < 90 && health->Health() == 5; ++f) Frames(1);
    EXPECT_EQ(health->Health(), 4) << "the first touch of the moving hazard";

    // The player leaves the sweep before the mover is switched off, and health is refilled
    // afterwards, so the second half starts from 5 again.
    Place(player->GetEntity(), {0, 0, -12});
    hazard.GetComponent<PingPongMover>()->SetEnabled(false);
    Frames(10);
    health->SetHealth(5);
    // The hazard stops wherever its sweep had taken it, so its x is read now instead of assumed.
    Place(player->GetEntity(), {hazard.GetTransform().Position().x, 0, 8.9f});
    Frames(60);
    EXPECT_EQ(health->Health(), 5) << "a hazard lying still is harmless";
}

TEST_F(PlayerArena, DeathEndsTheAimThrowsTheRagdollAndStopsTheRays) {
    StartLevel();
    int aimEnds = 0;
    auto token = InputController::AimingEndEvent.Subscribe([&](AimingData) { ++aimEnds; });
    Pointer::Press({270, 480});
    Frames(1);
    Pointer::Move({270, 300});
    Frames(2);
    player->GetHealthComponent()->Damage(DamageInfo{1, 60, {0, 0, 1}});
    // No frame runs between the blow and these two checks: the aim end and the death flag must
    // both come from within Damage.
    EXPECT_EQ(aimEnds, 1);
    EXPECT_TRUE(targeting->isDeath);
    Frames(5);
    auto* puppet = player->GetEntity().GetComponentInChildren<Puppet>();
    ASSERT_NE(puppet, nullptr);
    EXPECT_TRUE(puppet->IsDead());
    RigidBody* pelvis = puppet->Muscles().front().body.Get();
    EXPECT_FALSE(pelvis->IsKinematic());
    EXPECT_GT(pelvis->Speed(), 0.5f) << "thrown by the blow";
    Pointer::Release();
    Frames(1);
    // The event is static and outlives this test, while the handler refers to the local aimEnds,
    // so it has to be removed before the test returns.
    InputController::AimingEndEvent.Unsubscribe(token);
}

} // namespace
} // namespace sb::test
