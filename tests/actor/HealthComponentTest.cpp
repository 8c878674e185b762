/*
 * Drives HealthComponent on a live Engine and checks its damage, death, knock-back and loading
 * rules. The fixture builds an owner with colliders and turns its hit and death events into a log
 * string plus full records, which the tests compare after calling Damage, SetHealth or AddForce.
 * Knock-back runs as a routine, so that test also steps the engine. The loading test uses its own
 * engine with authored templates instead of the fixture.
 */
#include "actor/HealthComponent.h"

#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/LoadError.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace sb {
namespace {

// The collider pointers follow the latest MakeOwner call. An owner made without a trigger leaves
// `trigger` as it was, so a test must not read it as that owner's.
class HealthTest : public ::testing::Test {
protected:
    // An owner with a solid collider and, when asked, a trigger; `log` records the events as
    // "hit:<Damage>" and "death:<Damage>".
    HealthComponent& MakeOwner(int startHealth, bool infinity, bool withTrigger = true) {
        Entity& e = engine.CreateEntity("Owner");
        // Kept inactive while it is put together, so the fields and subscriptions are in place
        // before the owner is activated.
        e.SetActive(false);
        solid = &e.AddComponent<BoxCollider>();
        auto& health = e.AddComponent<HealthComponent>();
        health.startHealth = startHealth;
        health.infinityHealth = infinity;
        health.mainCollider = solid;
        if (withTrigger) {
            trigger = &e.AddComponent<SphereCollider>();
            trigger->SetTrigger(true);
            health.triggerCollider = trigger;
        }
        // These subscriptions come before any a test adds, so the log entry for an event precedes
        // what the test's own handler does.
        health.OnHitEvent().Subscribe([this](DamageInfo i) { Log("hit", i); });
        health.OnDeathEvent().Subscribe([this](DamageInfo i) { Log("death", i); });
        e.SetActive(true);
        return health;
    }
    // The log shows damage cut to a whole number; `records` keeps the exact values, force and
    // direction included.
    void Log(const char* what, DamageInfo i) {
        if (!log.empty()) log += ' ';
        log.append(what).append(":").append(std::to_string(static_cast<int>(i.Damage)));
        records.push_back(i);
    }

    Engine engine;
    Collider* solid = nullptr;
    Collider* trigger = nullptr;
    std::string log;
    std::vector<DamageInfo> records;
};

// Hit i carries Damage 50 × i, so the log shows that 0 and 50 cost the same single point and
// which record the death received.
TEST_F(HealthTest, HitsCostOnePointAndTheOwnerDiesOnce) {
    const struct {
        int startHealth;
        bool infinity;
        int hits;
        const char* log;
        int health;
    } cases[] = {
        {1, false, 1, "hit:0 death:0", 0},
        {3, false, 2, "hit:0 hit:50", 1},
        {3, false, 3, "hit:0 hit:50 hit:100 death:100", 0},
        {1, false, 3, "hit:0 death:0 hit:50 hit:100", 0}, // a dead owner only hears its hits
        {1, true, 3, "hit:0 hit:50 hit:100", 1},
        {0, true, 1, "hit:0 death:0", 0}, // infinite health keeps only health there is
        {0, false, 2, "hit:0 death:0 hit:50", 0},
        {-2, false, 1, "hit:0 death:0", -2}, // hits never push health further down
    };
    for (const auto& c : cases) {
        // The engine and fixture are shared by all cases, so what the previous owner logged has to
        // go first.
        log.clear();
        records.clear();
        HealthComponent& health = MakeOwner(c.startHealth, c.infinity);
        // Infinite health does not count here: an owner starting at 0 is not alive even when
        // infinite.
        EXPECT_EQ(health.IsAlive(), c.startHealth > 0);
        for (int i = 0; i < c.hits; ++i) health.Damage({50.0f * static_cast<float>(i), 3, {0, 0, 1}});
        // Taken from the expected log rather than from health, because the colliders go off with
        // the death itself: an owner starting at 0 still has them on until its first hit.
        const bool died = std::string(c.log).find("death") != std::string::npos;
        SCOPED_TRACE(testing::Message() << "start " << c.startHealth << " infinite " << c.infinity);
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(health.Health(), c.health);
        EXPECT_EQ(health.IsAlive(), c.health > 0);
        EXPECT_EQ(solid->Enabled(), !died);
        EXPECT_EQ(trigger->Enabled(), !died);
    }
}

TEST_F(HealthTest, DeathReceivesTheFatalRecordAfterTheHitAndInSubscriptionOrder) {
    HealthComponent& health = MakeOwner(1, false);
    health.OnDeathEvent().Subscribe([this](DamageInfo) { log += " second"; });
    const DamageInfo fatal{7, 12.5f, {0.3f, 0, -2}};
    health.Damage(fatal);
    EXPECT_EQ(log, "hit:7 death:7 second");
    // Stops the test here on a wrong count, before the indexing below. The second death handler
    // adds no record, so one hit and one death make two.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], fatal);
    EXPECT_EQ(records[1], fatal);
}

// An explosion set off by a death may hit the dying owner again from inside the death handler.
TEST_F(HealthTest, HitFromInsideTheDeathHandlerDoesNotKillAgain) {
    HealthComponent& health = MakeOwner(1, false);
    // The fixture's handler has already logged the death when this one runs, hence "death:1"
    // before "hit:9". If the nested hit raised death again, this handler would call itself over
    // and over.
    health.OnDeathEvent().Subscribe([&](DamageInfo) { health.Damage({9, 0, {}}); });
    health.Damage({1, 0, {}});
    EXPECT_EQ(log, "hit:1 death:1 hit:9");
}

TEST_F(HealthTest, WritingHealthNeitherKillsNorRaisesAndInfiniteHealthIgnoresIt) {
    // Made without a trigger collider, so the death below also shows that the trigger is optional.
    HealthComponent& health = MakeOwner(2, false, false);
    health.SetHealth(0);
    EXPECT_FALSE(health.IsAlive());
    EXPECT_EQ(log, "");
    // Health at 0 with the collider still on means the death has not happened yet; the next hit
    // brings it.
    EXPECT_TRUE(solid->Enabled());
    health.Damage({1, 0, {}});
    EXPECT_EQ(log, "hit:1 death:1");

    HealthComponent& immortal = MakeOwner(2, true);
    immortal.SetHealth(0);
    EXPECT_EQ(immortal.Health(), 2);
}

TEST_F(HealthTest, OwnerWhoseColliderWasSwitchedOffFromOutsideNeverDies) {
    HealthComponent& health = MakeOwner(1, false);
    // The main collider's enabled state acts as the mark of an owner that has not died yet. With
    // it already off, hits still drain health to 0 but no death is raised, and the trigger stays
    // on because only a death switches it off.
    solid->SetEnabled(false);
    health.Damage({1, 0, {}});
    health.Damage({2, 0, {}});
    EXPECT_FALSE(health.IsAlive());
    EXPECT_EQ(log, "hit:1 hit:2");
    EXPECT_TRUE(trigger->Enabled());
}

// The knock-back lands a frame after the call, as an acceleration (the body's mass of 5 plays no
// part), and never once the health component has stopped before that frame.
TEST_F(HealthTest, AddForcePushesAFrameLaterUnlessTheComponentStopsFirst) {
    enum class Before { Nothing, ComponentDisabled, EntityDeactivated, AlreadyDisabled, BodyDestroyed };
    const struct {
        Before before;
        bool pushed;
    } cases[] = {
        {Before::Nothing, true},
        {Before::ComponentDisabled, false},
        {Before::EntityDeactivated, false},
        {Before::AlreadyDisabled, false},
        {Before::BodyDestroyed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.before));
        HealthComponent& health = MakeOwner(1, false);
        Entity& target = engine.CreateEntity("Target");
        target.SetActive(false);
        target.GetTransform().SetPosition({5, 0, 0}); // clear of the owner's static box
        auto& body = target.AddComponent<RigidBody>();
        body.SetMass(5);
        body.SetUseGravity(false);
        // Starts kinematic so that the push can be seen: the body turns dynamic only when the
        // force is applied.
        body.SetKinematic(true);
        target.AddComponent<BoxCollider>();
        target.SetActive(true);
        // The plain reference dangles once the target is destroyed; the Ref reads as null instead.
        Ref<RigidBody> bodyRef(body);

        // This case disables the component before the call; the ones below interrupt a push
        // already asked for.
        if (c.before == Before::AlreadyDisabled) health.SetEnabled(false);
        health.AddForce(body, {1, 10, {1, 0, 0}});
        EXPECT_TRUE(body.IsKinematic()) << "nothing happens in the frame of the call";
        if (c.before == Before::ComponentDisabled) health.SetEnabled(false);
        if (c.before == Before::EntityDeactivated) health.GetEntity().SetActive(false);
        if (c.before == Before::BodyDestroyed) engine.Destroy(target);

        engine.Step(0.02); // one physics step, then the routine
        engine.Step(0.02); // the step that applies the force
        if (c.before == Before::BodyDestroyed) {
            EXPECT_EQ(bodyRef.Get(), nullptr);
            // The body is gone, so neither the checks below nor the second Destroy may touch it.
            continue;
        }
        EXPECT_EQ(body.IsKinematic(), !c.pushed);
        // An acceleration of 10 over one 0.02 s step gives 0.2; as a force on mass 5 it would give
        // only 0.04.
        EXPECT_NEAR(body.Velocity().x, c.pushed ? 10 * 0.02 : 0, 1e-4);
        // Removed so that the next case's target does not overlap this one at the same position.
        engine.Destroy(target);
    }
}

TEST(HealthLoading, MainColliderIsRequiredAndAnAuthoredOneIsAccepted) {
    Engine engine(Engine::Options{STILLBLADE_TEST_DATA "/combat", nullptr});
    for (const char* path : {"templates/HealthWithoutMainCollider", "templates/HealthWithNullMainCollider"}) {
        try {
            engine.GetAssets().Template(path);
            // Reached only when loading did not throw.
            ADD_FAILURE() << path << ": expected a LoadError";
        } catch (const LoadError& e) {
            // A missing reference and a null one must report the same problem. The text is
            // searched for, not compared whole, so whatever surrounds it does not matter.
            const auto& problems = e.Problems();
            EXPECT_TRUE(std::any_of(problems.begin(), problems.end(), [](const std::string& p) {
                return p.find("/components/0/mainCollider: is required") != std::string::npos;
            })) << e.what();
        }
    }
    // Referenced within the file, and inherited by a template instance that overrides another field.
    Entity& owner = engine.GetAssets().Template("templates/HealthOwner");
    EXPECT_NE(owner.GetComponent<HealthComponent>()->mainCollider.Get(), nullptr);
    Entity& tough = engine.GetAssets().Template("templates/ToughOwner");
    auto* health = tough.Child(0).GetComponent<HealthComponent>();
    ASSERT_NE(health, nullptr);
    EXPECT_EQ(health->startHealth, 3);
    // The inherited reference must lead to the collider on this instance's own child, not to the
    // one in the template it came from.
    EXPECT_EQ(health->mainCollider.Get(), tough.Child(0).GetComponent<BoxCollider>());
}

} // namespace
} // namespace sb
