#include "actor/PuppetController.h"

#include "combat/PuppetRig.h"
#include "platform/Time.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sb {
namespace {

class PuppetControllerTest : public ::testing::Test {
protected:
    void SetUp() override { Build(0); }
    // Characters built at different `x` stay clear of each other.
    void Build(float x) {
        pelvis = &test::MakeBone(engine, "Pelvis", {.position = {x, 1, 0}, .mass = 2});
        chest = &test::MakeBone(engine, "Chest", {.position = {x, 2, 0}});
        puppet = &test::MakePuppet(engine, "Character", {pelvis, chest}, [&](Entity& e, Puppet& p) {
            controller = &e.AddComponent<PuppetController>();
            controller->puppet = p;
        });
    }
    RigidBody& Body(Entity* bone) { return *bone->GetComponent<RigidBody>(); }

    Engine engine;
    Entity* pelvis = nullptr;
    Entity* chest = nullptr;
    Puppet* puppet = nullptr;
    PuppetController* controller = nullptr;
};

// Frames, not seconds: in the slow motion deaths usually happen in, the three frames pass before
// any physics step would, so the first muscle's velocity is exactly the impulse over its mass (2).
TEST_F(PuppetControllerTest, DeathKillsCalmsAndThenThrowsTheFirstMuscleOneFrameEach) {
    const struct {
        DamageInfo info;
        Vec3 velocity;
        Vec3 impulse;
    } cases[] = {
        {{1, 4, {1, 0, 0}}, {0, 0, 3}, {4, 0, 4}},   // blow plus the unit direction of motion
        {{1, 4, {1, 0, 0}}, {0, 0, 0}, {4, 0, 0}},   // standing still: the blow alone
        {{1, 2, {0, 0, 1}}, {0, 0, 7}, {0, 0, 4}},   // a unit blow along the motion doubles the throw
        {{1, 0, {1, 0, 0}}, {0, 0, 3}, {0, 0, 0}},   // no force, no push
    };
    Time::SetTimeScale(0.1f);
    float x = 0;
    for (const auto& c : cases) {
        Build(x += 10);
        SCOPED_TRACE(testing::Message() << "force " << c.info.Force << " velocity " << c.velocity.z);
        controller->OnDeath(c.info, c.velocity);
        EXPECT_FALSE(puppet->IsDead());
        engine.Step();
        EXPECT_TRUE(puppet->IsDead());
        EXPECT_TRUE(Body(pelvis).IsKinematic());
        engine.Step();
        for (Entity* bone : {pelvis, chest}) {
            EXPECT_FALSE(Body(bone).IsKinematic());
            EXPECT_EQ(Body(bone).Velocity(), Vec3(0));
        }
        engine.Step();
        const Vec3 v = Body(pelvis).Velocity();
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
        EXPECT_NEAR(math::Distance(v, c.impulse / 2.0f), 0, 1e-5) << v.x << " " << v.y << " " << v.z;
        EXPECT_EQ(Body(chest).Velocity(), Vec3(0));
    }
}

TEST_F(PuppetControllerTest, DeathStopsWithTheControllersEntity) {
    controller->OnDeath({1, 4, {1, 0, 0}}, {});
    engine.Step();
    engine.Step();
    controller->GetEntity().SetActive(false);
    engine.Step();
    EXPECT_EQ(Body(pelvis).Velocity(), Vec3(0));
}

TEST_F(PuppetControllerTest, PuppetWithoutMusclesIsKilledButNotPushed) {
    puppet->muscles.clear();
    controller->OnDeath({1, 4, {1, 0, 0}}, {0, 0, 1});
    for (int i = 0; i < 3; ++i) engine.Step();
    EXPECT_TRUE(puppet->IsDead());
    EXPECT_TRUE(Body(pelvis).IsKinematic());
}

} // namespace
} // namespace sb
