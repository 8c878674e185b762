/*
 * Checks which contacts of a puppet's muscles come out of its CollisionManager's two events, from
 * when, and at what cost in allocations. In the manager's first frame each muscle gets a
 * CheckCollision listener, which passes contacts on to the manager; the scene subscribes to the
 * manager's events and logs what arrives. A separate counter on Target sees the same contacts
 * directly, so a filtered contact can be told from one that never happened. Tests that need the
 * listeners in place step the engine once beforehand.
 */
#include "combat/CheckCollision.h"
#include "combat/CollisionManager.h"

#include "actor/HealthComponent.h"
#include "combat/PuppetRig.h"
#include "core/AllocationCounting.h"
#include "platform/physics/PhysicsTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace sb {
namespace {

// Counts the raw contacts of its entity, to show a contact did happen where nothing is relayed.
struct ContactCounter : Component {
    int contacts = 0;
    void OnCollision(const Collision&) override { ++contacts; }
    void OnTrigger(Collider&) override { ++contacts; }
};

// One run with puppet P: a kinematic muscle "Target" at the origin, carrying a raw contact counter,
// and a second muscle (by default "Limb", far off). P's relayed events are logged by name.
struct RelayScene {
    Engine engine;
    Entity* target = nullptr;
    ContactCounter* counter = nullptr;
    CollisionManager* manager = nullptr;
    Puppet* puppet = nullptr;
    std::vector<std::string> relayed;

    // `secondMuscle` runs when Target and its counter exist but `puppet` and `manager` are still
    // null, so it may create bodies but not use those two. Without it a Limb at x = 20 stands in,
    // too far off to touch anything near Target.
    explicit RelayScene(Entity* (*secondMuscle)(RelayScene&) = nullptr) {
        target = &test::MakeBone(engine, "Target", {.size = {1, 1, 1}});
        counter = &target->AddComponent<ContactCounter>();
        Entity* limb = secondMuscle ? secondMuscle(*this) : &test::MakeBone(engine, "Limb", {.position = {20, 0, 0}});
        puppet = &test::MakePuppet(engine, "P", {target, limb}, [&](Entity& e, Puppet& p) {
            manager = &e.AddComponent<CollisionManager>();
            manager->puppet = p;
        });
        // Both handlers capture `this`, so a scene must stay where it was built and not be copied
        // or moved.
        manager->CollisionEvent.Subscribe([this](const Collision& c) { relayed.push_back("collision:" + c.entity->Name()); });
        manager->TriggerEvent.Subscribe([this](Collider& c) { relayed.push_back("trigger:" + c.GetEntity().Name()); });
    }
    // A dynamic box that lands on Target within a few steps.
    Entity& Drop(const char* name, const char* layer) {
        return test::MakeBone(engine, name, {.position = {0, 0.8f, 0}, .kinematic = false, .layer = layer, .gravity = true});
    }
    Entity& TriggerAroundTarget(const char* layer) {
        Entity& e = engine.CreateEntity("Zone");
        // The entity stays inactive until its layer, size and trigger flag are set, so it never
        // takes part as a solid box.
        e.SetActive(false);
        e.SetLayer(engine.GetProject().NameToLayer(layer));
        auto& box = e.AddComponent<BoxCollider>();
        // Twice Target's size and at the same place, so the two overlap from the start and a few
        // steps are enough.
        box.size = {2, 2, 2};
        box.SetTrigger(true);
        e.SetActive(true);
        return e;
    }
    void Run(int frames = 25) {
        for (int i = 0; i < frames; ++i) engine.Step(0.02);
    }
    bool Relayed(const std::string& line) const { return std::find(relayed.begin(), relayed.end(), line) != relayed.end(); }
};

TEST(CollisionRelay, CollisionsAreRelayedExceptThePuppetTouchingItself) {
    using Make = Entity* (*)(RelayScene&);
    // Each row sets either `secondMuscle` or `other`. Together they show that a contact is dropped
    // only if the other body is both P's own muscle and on the Ragdoll layer: either condition
    // alone still relays it.
    const struct {
        const char* what;
        Make secondMuscle; // P's own second muscle, when it is the one that falls
        Make other;        // otherwise what falls onto Target
        bool relayed;
    } cases[] = {
        {"own muscle", [](RelayScene& s) { return &s.Drop("Faller", "Ragdoll"); }, nullptr, false},
        {"own muscle on another layer", [](RelayScene& s) { return &s.Drop("Faller", "Obstacle"); }, nullptr, true},
        {"another puppet's muscle", nullptr,
         [](RelayScene& s) {
             Entity* faller = &s.Drop("Faller", "Ragdoll");
             // Q has a manager of its own, but the scene logs only the events of P's.
             test::MakePuppet(s.engine, "Q", {faller}, [](Entity& e, Puppet& p) { e.AddComponent<CollisionManager>().puppet = p; });
             return faller;
         },
         true},
        {"loose body on Ragdoll", nullptr, [](RelayScene& s) { return &s.Drop("Faller", "Ragdoll"); }, true},
        {"body on Obstacle", nullptr, [](RelayScene& s) { return &s.Drop("Faller", "Obstacle"); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RelayScene s(c.secondMuscle);
        if (c.other) c.other(s);
        s.Run();
        // Without a real contact, the rows that expect no relay would pass for the wrong reason.
        EXPECT_GT(s.counter->contacts, 0) << "the bodies never touched";
        EXPECT_EQ(s.Relayed("collision:Faller"), c.relayed);
        if (!c.relayed) {
            // The message is evaluated only on failure, when the log has an entry, so front() is
            // never called on an empty list.
            EXPECT_TRUE(s.relayed.empty()) << s.relayed.front();
        }
    }
}

TEST(CollisionRelay, TriggerContactsAreRelayedWhateverTheLayer) {
    for (const char* layer : {"Default", "Ragdoll", "Obstacle"}) {
        SCOPED_TRACE(layer);
        RelayScene s;
        s.TriggerAroundTarget(layer);
        s.Run(3);
        EXPECT_TRUE(s.Relayed("trigger:Zone"));
    }
}

TEST(CollisionRelay, NothingIsRelayedAfterDeactivation) {
    RelayScene s;
    s.engine.Step(); // the listeners come with the manager's first frame
    s.manager->DeactivateCollision();
    s.Drop("Faller", "Obstacle");
    s.TriggerAroundTarget("Default");
    s.Run();
    EXPECT_GT(s.counter->contacts, 1);
    EXPECT_TRUE(s.relayed.empty()) << s.relayed.front();
}

TEST(CollisionRelay, EveryMuscleIsTaggedAndListenedToFromTheManagersFirstFrame) {
    RelayScene s;
    Entity& limb = s.puppet->muscles[1].body->GetEntity();
    EXPECT_EQ(s.target->Tag(), "Untagged");
    EXPECT_TRUE(s.manager->checkCollisionComponents.empty());
    s.engine.Step();
    ASSERT_EQ(s.manager->checkCollisionComponents.size(), 2u);
    for (Entity* muscle : {s.target, &limb}) {
        EXPECT_EQ(muscle->Tag(), "Player");
        EXPECT_TRUE(s.manager->isContainsCheckCollision(*muscle));
        auto* listener = muscle->GetComponent<CheckCollision>();
        ASSERT_NE(listener, nullptr);
        EXPECT_EQ(listener->collisionManager.Get(), s.manager);
    }
    // The puppet's own entity is not one of its muscles, so it gets no listener.
    EXPECT_FALSE(s.manager->isContainsCheckCollision(s.puppet->GetEntity()));
}

TEST(CollisionRelay, ManagerOfAPuppetWithoutMusclesAddsNoListeners) {
    Engine engine;
    CollisionManager* manager = nullptr;
    test::MakePuppet(engine, "Empty", {}, [&](Entity& e, Puppet& p) {
        manager = &e.AddComponent<CollisionManager>();
        manager->puppet = p;
    });
    engine.Step();
    EXPECT_TRUE(manager->checkCollisionComponents.empty());
}

// A muscle that outlives its manager keeps its listener; its contacts must not reach the freed
// manager.
TEST(CollisionRelay, ListenerOutlivingItsManagerIsHarmless) {
    RelayScene s;
    s.engine.Step();
    // The step before this gave the muscles their listeners. From here on `s.manager` must not be
    // used; the checks read only the counter and the log.
    s.engine.Destroy(*s.manager);
    s.engine.Step();
    s.Drop("Faller", "Obstacle");
    s.Run();
    EXPECT_GT(s.counter->contacts, 0);
    EXPECT_TRUE(s.relayed.empty());
}

// Hits and relayed contacts come many per frame in a brawl; once warm they touch no heap.
TEST(CombatSteadyPlay, HitsAndRelayedContactsAllocateNothing) {
    RelayScene s;
    s.engine.Step();
    int seen = 0;
    s.manager->CollisionEvent.Subscribe([&](const Collision&) { ++seen; });
    s.manager->TriggerEvent.Subscribe([&](Collider&) { ++seen; });
    auto& health = s.target->AddComponent<HealthComponent>();
    health.startHealth = 1000;
    health.mainCollider = s.target->GetComponent<BoxCollider>();
    health.OnHitEvent().Subscribe([&](DamageInfo) { ++seen; });
    auto& listener = *s.target->GetComponent<CheckCollision>();
    // At x = 5 it does not touch Target, and the engine is not stepped again, so only the direct
    // calls in `round` count.
    Entity& other = test::MakeBone(s.engine, "Other", {.position = {5, 0, 0}, .layer = "Obstacle"});
    Collision contact;
    contact.collider = other.GetComponent<Collider>();
    contact.body = other.GetComponent<RigidBody>();
    contact.entity = &other;

    auto round = [&] {
        health.Damage({1, 2, {0, 0, 1}});
        listener.OnCollision(contact);
        listener.OnTrigger(*contact.collider);
    };
    // 101 rounds log two entries each, 202 in all, so the list never grows. "collision:Other" has
    // 15 characters and fits the small buffer inside common std::string implementations; a longer
    // entity name could allocate and upset the count.
    s.relayed.reserve(256); // the scene's own log of relayed contacts
    // One round before the count starts, so that allocations made on first use are left out.
    round();
    const uint64_t before = test::AllocationCount();
    for (int i = 0; i < 100; ++i) round();
    EXPECT_EQ(test::AllocationCount() - before, 0u);
    // 101 rounds of one hit, one collision and one trigger: 303 calls, so the rounds that
    // allocated nothing did reach the subscribers.
    EXPECT_EQ(seen, 303);
}

} // namespace
} // namespace sb
