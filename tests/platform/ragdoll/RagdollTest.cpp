/*
 * Kills the shared humanoid rig above flat ground, throws it and follows it for three seconds of
 * game time. Every frame feeds two running maxima, the furthest a bone has strayed from its rest
 * offset and the highest body speed, which are judged after the loop together with the final speed
 * and position. The same test body runs once per parameter set, so normal speed and slow motion
 * must meet the same limits.
 */
#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/ragdoll/Puppet.h"

#include <gtest/gtest.h>

namespace sb {
namespace {

// One run's settings; the name also becomes the last part of the test's name.
struct SlowMotion {
    const char* name;
    float timeScale;
    float physicsStep;
};

class Ragdoll : public ::testing::TestWithParam<SlowMotion> {};

// The shared humanoid rig, killed on flat ground and thrown, settles within three seconds of game
// time without exploding or pulling its joints apart, at the normal step and in slow motion.
TEST_P(Ragdoll, KilledRigComesToRestWithoutExplodingOrSeparating) {
    const SlowMotion sm = GetParam();
    Engine engine(Engine::Options{STILLBLADE_ASSETS_DIR, nullptr});
    Entity& ground = engine.CreateEntity("Ground");
    ground.SetActive(false);
    // The slab is 1 thick, so its top lies at y = 0.
    ground.GetTransform().SetPosition({0, -0.5f, 0});
    ground.AddComponent<BoxCollider>().size = {40, 1, 40};
    ground.SetActive(true);

    Entity& rig = Instantiate(engine.GetAssets().Template("templates/HumanoidRig"));
    auto* puppet = rig.GetComponent<Puppet>();
    ASSERT_NE(puppet, nullptr);
    ASSERT_EQ(puppet->Muscles().size(), 11u);
    engine.Step();

    // Rest offsets of each joint: where the child bone sits in its parent's frame.
    std::vector<std::pair<Transform*, Vec3>> joints;
    // Muscles without a joint are skipped, as they have no parent bone to come apart from. The
    // offsets are read before the kill, while the rig still holds its pose.
    for (const Muscle& m : puppet->Muscles())
        if (m.joint) joints.emplace_back(&m.body->GetTransform(), m.body->GetTransform().LocalPosition());

    puppet->Kill();
    for (const Muscle& m : puppet->Muscles()) {
        // Each body is made dynamic and stopped here, so the throw starts from rest. The impulse
        // has to come after this loop, or the zero velocity would wipe it out.
        m.body->SetKinematic(false);
        m.body->SetVelocity({0, 0, 0});
    }
    puppet->Muscles().front().body->AddForce({0, 20, 120}, ForceMode::Impulse);

    Time::SetTimeScale(sm.timeScale);
    Time::SetPhysicsStep(sm.physicsStep);
    // The cap shrinks with the time scale, as the physics step does, so both runs allow the same
    // number of steps per frame: 0.333 / 0.02 and 0.0333 / 0.002 are both about 16.7.
    Time::SetMaxFrameTime(sm.timeScale / 3);
    float worstSeparation = 0, fastest = 0;
    // Frames are 1/60 s of unscaled time, so three seconds of game time take 180 of them at scale
    // 1 and about 1800 at 0.1.
    const int frames = static_cast<int>(3.0f / sm.timeScale * 60);
    for (int f = 0; f < frames; ++f) {
        engine.Step(1.0 / 60);
        for (auto& [bone, rest] : joints)
            worstSeparation = std::max(worstSeparation, math::Distance(bone->LocalPosition(), rest));
        for (const Muscle& m : puppet->Muscles()) {
            fastest = std::max(fastest, m.body->Speed());
            // An ASSERT, so the run ends at the first body that sinks; the 0.2 leaves room for
            // bodies whose centres dip slightly.
            ASSERT_GT(m.body->Position().y, -0.2f) << "fell through the ground";
        }
    }
    RecordProperty("worstSeparation", std::to_string(worstSeparation));
    RecordProperty("fastest", std::to_string(fastest));
    EXPECT_LT(worstSeparation, 0.05f) << "a joint came apart";
    EXPECT_LT(fastest, 15.0f) << "the ragdoll exploded";
    // Taken from the last frame only, whereas fastest keeps the peak of the whole run, throw
    // included.
    float restSpeed = 0;
    for (const Muscle& m : puppet->Muscles()) restSpeed = std::max(restSpeed, m.body->Speed());
    RecordProperty("restSpeed", std::to_string(restSpeed));
    RecordProperty("pelvisZ", std::to_string(puppet->Muscles().front().body->Position().z));
    EXPECT_LT(restSpeed, 0.05f) << "still moving after three seconds of game time";
    EXPECT_GT(puppet->Muscles().front().body->Position().z, 0.5f) << "the throw moved it";
}

INSTANTIATE_TEST_SUITE_P(Steps, Ragdoll,
                         ::testing::Values(SlowMotion{"NormalStep", 1.0f, 0.02f}, SlowMotion{"SlowMotion", 0.1f, 0.002f}),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace sb
