#include "ArenaFixture.h"

namespace sb::test {
namespace {

// Where the pane that stops the player stands (its near face).
constexpr float PaneZ = -4;

// Strikes along a clear lane at x = -8, dashing north (+z), away from the arena's own dummy and hazard.
class Strike : public ArenaFixture {
protected:
    void SetUp() override {
        ArenaFixture::SetUp();
        targeting->OnAttackStarted.Subscribe([this] { ++swings; });
    }

    // A damageable body on "Ragdoll" whose near face is at z = nearZ, covering every ray's height.
    HealthComponent& TargetAt(float nearZ, float depth = 0.4f) {
        Entity& e = MakeBox("Dummy", "Ragdoll", {-8, 1, nearZ + depth / 2}, {1, 2, depth});
        HealthComponent& h = AddHealth(e, *e.GetComponent<Collider>(), 3);
        e.SetActive(true);
        return h;
    }
    // A pane the rays pass through ("IgnoreRays") that stops the player's body, so that at rest
    // its rays start `targetAhead` short of a target. Returns the target.
    HealthComponent& TargetBehindAPane(float targetAhead) {
        Entity& pane = MakeBox("Pane", "IgnoreRays", {-8, 1.5f, PaneZ + 0.05f}, {3, 3, 0.1f});
        pane.SetActive(true);
        return TargetAt(PaneZ - 0.15f + targetAhead);
    }
    float RayToTarget(const HealthComponent& target) const {
        const float nearZ = target.GetTransform().Position().z - 0.2f;
        return nearZ - Part("RayMid").GetTransform().Position().z;
    }
    void DashNorthIntoThePane() {
        UseSettings(6, 30, 2, 30); // still cruising, with a far predicted end, when it meets the pane
        Place(player->GetEntity(), {-8, 0, -10});
        StartLevel();
        Pull({0, -300});
        for (int f = 0; f < 240 && movement->IsMoving(); ++f) Frames(1);
    }

    int swings = 0;
};

TEST_F(Strike, TwoTargetsInARowAreEachStruckOnceWithASingleSwing) {
    UseSettings(12, 60, 0.6f, 60);
    HealthComponent& first = TargetAt(-8, 0.3f);
    HealthComponent& second = TargetAt(-7, 0.3f);
    Place(player->GetEntity(), {-8, 0, -12});
    StartLevel();
    Pull({0, -300});
    for (int f = 0; f < 240 && movement->IsMoving(); ++f) Frames(1);
    ASSERT_GT(player->GetTransform().Position().z, -6.7f) << "ran through both";
    EXPECT_EQ(first.Health(), 2);
    EXPECT_EQ(second.Health(), 2);
    EXPECT_EQ(swings, 1);
}

TEST_F(Strike, ATargetWithinSwingRangeButOutOfReachOfTheBladeIsSwungAtButNotHurt) {
    HealthComponent& target = TargetBehindAPane(1.9f);
    DashNorthIntoThePane();
    const float d = RayToTarget(target);
    ASSERT_GT(d, targeting->attackDistance);
    ASSERT_LT(d, targeting->startAttackAnimationDistance);
    EXPECT_EQ(swings, 1);
    EXPECT_EQ(target.Health(), 3);
    EXPECT_EQ(targeting->AttackedCount(), 0u);
}

// Within the blade's reach of the rays, but past where the dash is predicted to end.
struct BeyondTheEnd {
    const char* what;
    float startZ;
    bool dash;
};
class StrikeBeyondTheEnd : public Strike, public ::testing::WithParamInterface<BeyondTheEnd> {};

TEST_P(StrikeBeyondTheEnd, IsNotStruck) {
    const BeyondTheEnd& c = GetParam();
    HealthComponent& target = TargetBehindAPane(1.0f);
    UseSettings(4, 400, 0, 4); // brakes at once, then slides (with the ground's friction) into the pane
    Place(player->GetEntity(), {-8, 0, c.startZ});
    StartLevel();
    if (c.dash) Pull({0, -300}, 1);
    for (int f = 0; f < 120 && movement->IsMoving(); ++f) Frames(1);
    Frames(10);
    ASSERT_LT(RayToTarget(target), targeting->attackDistance);
    EXPECT_EQ(target.Health(), 3);
    EXPECT_EQ(swings, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, StrikeBeyondTheEnd,
                         ::testing::Values(BeyondTheEnd{"Standing", PaneZ - 0.35f, false},
                                           BeyondTheEnd{"BrakingTowardsIt", -5.5f, true}),
                         [](const auto& p) { return std::string(p.param.what); });

TEST_F(Strike, AnObstacleOnARayHidesTheTargetBehindIt) {
    UseSettings(4, 20, 2, 20);
    const float paneZ = -6.8f;
    MakeBox("Wall", "Obstacle", {-8, 1.5f, paneZ + 0.05f}, {3, 3, 0.1f}).SetActive(true);
    HealthComponent& target = TargetAt(paneZ + 0.45f);
    int rebounds = 0;
    movement->OnRebound.Subscribe([&] { ++rebounds; });
    Place(player->GetEntity(), {-8, 0, -10});
    StartLevel();
    Pull({0, -300});
    // In the last frame before the wall turns the player, its rays find the wall, not yet close
    // enough to rebound from, and the target behind it within every reach.
    float rayToTarget = 0, reach = 0;
    for (int f = 0; f < 120 && rebounds == 0; ++f) {
        rayToTarget = RayToTarget(target);
        reach = math::Distance(player->GetTransform().Position(), movement->EndPosition());
        Frames(1);
    }
    ASSERT_EQ(rebounds, 1);
    EXPECT_LT(rayToTarget, targeting->attackDistance);
    EXPECT_GE(reach, rayToTarget);
    for (int f = 0; f < 240 && movement->IsMoving(); ++f) Frames(1);
    EXPECT_EQ(target.Health(), 3);
    EXPECT_EQ(swings, 0);
}

// A hazard that can itself be broken, touching the player: health on the touching entity or above it.
class StrikeOnTouch : public Strike, public ::testing::WithParamInterface<bool> {};

TEST_P(StrikeOnTouch, TouchingABreakableHazardStrikesItOnceAndSwings) {
    const bool healthOnParent = GetParam();
    player->GetHealthComponent()->SetHealth(5);
    const Vec3 at = player->GetTransform().Position() + Vec3(0, 0.9f, 0.5f);
    Entity& hazard = MakeBox("Spikes", "DamageObstacle", at, {0.6f, 0.6f, 0.6f}, true);
    Entity* root = &hazard;
    if (healthOnParent) {
        root = &engine.CreateEntity("SpikeTrap");
        root->SetActive(false);
        hazard.GetTransform().SetParent(&root->GetTransform(), true);
        hazard.SetActive(true);
    }
    HealthComponent& health = AddHealth(*root, *hazard.GetComponent<Collider>(), 3);
    root->SetActive(true);
    Frames(5);
    EXPECT_EQ(health.Health(), 2);
    EXPECT_EQ(swings, 1);
    EXPECT_EQ(player->GetHealthComponent()->Health(), 5) << "a trigger is no collision";
}

INSTANTIATE_TEST_SUITE_P(Cases, StrikeOnTouch, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "HealthOnParent" : "HealthOnItself"; });

// What the player's death leaves the targeting with: the rays stop, touches still strike.
class StrikeAfterDeath : public Strike, public ::testing::WithParamInterface<bool> {};

TEST_P(StrikeAfterDeath, TheRaysStopButATouchStillStrikes) {
    const bool dead = GetParam();
    HealthComponent& target = TargetBehindAPane(1.0f);
    targeting->isDeath = dead;
    DashNorthIntoThePane();
    ASSERT_LT(RayToTarget(target), targeting->attackDistance);
    EXPECT_EQ(target.Health(), dead ? 3 : 2);

    targeting->ResetAttack(); // as the end of a swing would
    const Vec3 at = player->GetTransform().Position() + Vec3(0, 0.9f, 0);
    Entity& hazard = MakeBox("Spikes", "DamageObstacle", at, {0.6f, 0.6f, 0.6f}, true);
    HealthComponent& spikes = AddHealth(hazard, *hazard.GetComponent<Collider>(), 3);
    hazard.SetActive(true);
    Frames(5);
    EXPECT_EQ(spikes.Health(), 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, StrikeAfterDeath, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Dead" : "Alive"; });

} // namespace
} // namespace sb::test
