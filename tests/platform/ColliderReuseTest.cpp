// Colliders and bodies that are deactivated and activated again, as pooled bullets and effects
// are: what they report when they come back, and that the round trip costs no heap once warm.
#include "core/AllocationCounting.h"
#include "platform/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sb {
namespace {

// Counts trigger and collision enters per other entity, without allocating.
struct EnterCounter : Component {
    std::vector<std::pair<const Entity*, int>> seen; // reserved up front
    int Of(const Entity& e) const {
        for (auto& [who, n] : seen)
            if (who == &e) return n;
        return 0;
    }
    void Hit(const Entity& e) {
        for (auto& [who, n] : seen)
            if (who == &e) {
                ++n;
                return;
            }
        seen.emplace_back(&e, 1);
    }
    void OnTrigger(Collider& other) override { Hit(other.GetEntity()); }
    void OnCollision(const Collision& c) override { Hit(*c.entity); }
};

struct Arena {
    Engine engine;

    Entity& Make(const char* name, Vec3 pos) {
        Entity& e = engine.CreateEntity(name);
        e.SetActive(false);
        e.GetTransform().SetPosition(pos);
        e.AddComponent<EnterCounter>().seen.reserve(16);
        return e;
    }
    Entity& StaticBox(const char* name, Vec3 pos, Vec3 size = {1, 1, 1}) {
        Entity& e = Make(name, pos);
        e.AddComponent<BoxCollider>().size = size;
        e.SetActive(true);
        return e;
    }
    Entity& TriggerBall(const char* name, Vec3 pos, float radius = 0.2f) {
        Entity& e = Make(name, pos);
        auto& s = e.AddComponent<SphereCollider>();
        s.radius = radius;
        s.SetTrigger(true);
        e.SetActive(true);
        return e;
    }
    Entity& Body(const char* name, Vec3 pos, bool kinematic = false) {
        Entity& e = Make(name, pos);
        auto& rb = e.AddComponent<RigidBody>();
        rb.SetUseGravity(false);
        rb.SetKinematic(kinematic);
        e.AddComponent<BoxCollider>().size = {0.5f, 0.5f, 0.5f};
        e.SetActive(true);
        return e;
    }
    void Run(int steps) {
        for (int i = 0; i < steps; ++i) engine.Step(0.02);
    }
    static int Enters(const Entity& self, const Entity& other) { return self.GetComponent<EnterCounter>()->Of(other); }
    const Entity* FirstHit(Vec3 from, Vec3 dir, float distance = 20) {
        auto hits = PhysicsWorld::Get().RaycastAll(from, dir, distance);
        return hits.empty() ? nullptr : hits.front().entity;
    }
    float FirstHitDistance(Vec3 from, Vec3 dir) {
        auto hits = PhysicsWorld::Get().RaycastAll(from, dir, 20);
        return hits.empty() ? -1.0f : hits.front().distance;
    }
};

// A bullet that hit "Old" is put away and fired again somewhere: it must meet what is at the new
// place exactly once, and nothing from the old one, whether it comes back at once or later.
TEST(ColliderReuse, ReactivatedTriggerEntersOnlyWhatIsWhereItComesBack) {
    struct Case {
        const char* name;
        Vec3 comeBackAt;
        int stepsAway;      // physics steps while inactive
        bool moveAfterWake; // placed after activation, in the same frame (as a pool may do)
        int oldEnters, newEnters;
    };
    const Case cases[] = {
        {"elsewhere, same frame", {10, 0, 0}, 0, false, 1, 1},
        {"elsewhere, after a rest", {10, 0, 0}, 5, false, 1, 1},
        {"elsewhere, placed after waking", {10, 0, 0}, 0, true, 1, 1},
        {"same place, same frame: a fresh enter", {0, 0, 0}, 0, false, 2, 0},
        {"same place, after a rest", {0, 0, 0}, 5, false, 2, 0},
        {"nowhere near anything", {5, 5, 5}, 0, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arena a;
        Entity& oldBox = a.StaticBox("Old", {0, 0, 0});
        Entity& newBox = a.StaticBox("New", {10, 0, 0});
        Entity& bullet = a.TriggerBall("Bullet", {0, 0, 0});
        a.Run(3);
        ASSERT_EQ(Arena::Enters(bullet, oldBox), 1);

        bullet.SetActive(false);
        a.Run(c.stepsAway);
        if (!c.moveAfterWake) bullet.GetTransform().SetPosition(c.comeBackAt);
        bullet.SetActive(true);
        if (c.moveAfterWake) {
            a.FirstHit({-5, 3, 0}, {1, 0, 0}); // a ray in between makes the world settle early
            bullet.GetTransform().SetPosition(c.comeBackAt);
        }
        a.Run(5);
        EXPECT_EQ(Arena::Enters(bullet, oldBox), c.oldEnters);
        EXPECT_EQ(Arena::Enters(oldBox, bullet), c.oldEnters);
        EXPECT_EQ(Arena::Enters(bullet, newBox), c.newEnters);
        EXPECT_EQ(Arena::Enters(newBox, bullet), c.newEnters);
    }
}

// While inactive, nothing finds it: no ray, no contact, neither from what was touching it nor from
// what moves into it. Back, it is found again.
TEST(ColliderReuse, InactiveCollidersAndBodiesAreInvisibleToRaysAndContacts) {
    struct Case {
        const char* name;
        Entity& (*make)(Arena&);
    };
    const Case cases[] = {
        {"static box", [](Arena& a) -> Entity& { return a.StaticBox("Target", {5, 0, 0}); }},
        {"trigger", [](Arena& a) -> Entity& { return a.TriggerBall("Target", {5, 0, 0}, 0.5f); }},
        {"dynamic body", [](Arena& a) -> Entity& { return a.Body("Target", {5, 0, 0}); }},
        {"kinematic body", [](Arena& a) -> Entity& { return a.Body("Target", {5, 0, 0}, true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arena a;
        Entity& target = c.make(a);
        Entity& resting = a.TriggerBall("Resting", {5, 0, 0.4f}); // touches it, off the ray's line
        a.Run(2);
        ASSERT_EQ(a.FirstHit({0, 0, 0}, {1, 0, 0}), &target);
        ASSERT_EQ(Arena::Enters(resting, target), 1);

        target.SetActive(false);
        Entity& probe = a.TriggerBall("Probe", {5, 3, 0});
        for (int i = 0; i < 6; ++i) { // sweeps down through the empty place
            probe.GetTransform().Translate({0, -1, 0}, Space::World);
            a.Run(1);
        }
        EXPECT_EQ(a.FirstHit({0, 0, 0}, {1, 0, 0}), nullptr);
        EXPECT_EQ(Arena::Enters(probe, target), 0);
        EXPECT_EQ(Arena::Enters(resting, target), 1);
        EXPECT_NEAR(target.GetTransform().Position().x, 5, 1e-5) << "nothing moved it while away";

        target.SetActive(true);
        a.Run(2);
        EXPECT_EQ(a.FirstHit({0, 0, 0}, {1, 0, 0}), &target);
        EXPECT_EQ(Arena::Enters(resting, target), 2) << "what it touches on return is a new enter";
    }
}

// Sizes, centers, scale and the trigger flag changed while inactive all hold once it is back.
TEST(ColliderReuse, ChangesMadeWhileInactiveTakeEffectOnActivation) {
    struct Case {
        const char* name;
        Entity& (*make)(Arena&);
        void (*change)(Entity&);
        float before, after; // distance of the first hit of a ray from x = 0 along +x
    };
    const Case cases[] = {
        {"trigger sphere grows", [](Arena& a) -> Entity& { return a.TriggerBall("T", {5, 0, 0}, 0.2f); },
         [](Entity& e) { e.GetComponent<SphereCollider>()->radius = 1; }, 4.8f, 4.0f},
        {"static box grows", [](Arena& a) -> Entity& { return a.StaticBox("T", {5, 0, 0}); },
         [](Entity& e) { e.GetComponent<BoxCollider>()->size = {3, 3, 3}; }, 4.5f, 3.5f},
        {"static box's entity scaled", [](Arena& a) -> Entity& { return a.StaticBox("T", {5, 0, 0}); },
         [](Entity& e) { e.GetTransform().SetLocalScale({2, 2, 2}); }, 4.5f, 4.0f},
        {"body's box grows", [](Arena& a) -> Entity& { return a.Body("T", {5, 0, 0}); },
         [](Entity& e) { e.GetComponent<BoxCollider>()->size = {2, 2, 2}; }, 4.75f, 4.0f},
        {"body's box moves its center", [](Arena& a) -> Entity& { return a.Body("T", {5, 0, 0}); },
         [](Entity& e) { e.GetComponent<BoxCollider>()->SetCenter({-1, 0, 0}); }, 4.75f, 3.75f},
        {"static box turns trigger: rays that skip triggers pass",
         [](Arena& a) -> Entity& { return a.StaticBox("T", {5, 0, 0}); },
         [](Entity& e) { e.GetComponent<BoxCollider>()->SetTrigger(true); }, 4.5f, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arena a;
        a.engine.GetProject().raysHitTriggers = true;
        Entity& e = c.make(a);
        a.Run(1);
        EXPECT_NEAR(a.FirstHitDistance({0, 0, 0}, {1, 0, 0}), c.before, 1e-3);
        e.SetActive(false);
        a.Run(2);
        c.change(e);
        a.engine.GetProject().raysHitTriggers = c.after >= 0;
        e.SetActive(true);
        a.Run(1);
        EXPECT_NEAR(a.FirstHitDistance({0, 0, 0}, {1, 0, 0}), c.after, 1e-3);
    }
}

// A body comes back where its entity now is, with the velocity it was given while away, and
// moves and collides as before.
TEST(ColliderReuse, ReactivatedBodyStartsFromItsEntityAndKeepsSimulating) {
    Arena a;
    Entity& wall = a.StaticBox("Wall", {10, 0, 0});
    Entity& ball = a.Body("Ball", {0, 0, 0});
    auto& rb = *ball.GetComponent<RigidBody>();
    rb.SetVelocity({0, 0, 3});
    a.Run(10);
    ball.SetActive(false);
    ball.GetTransform().SetPosition({7, 0, 0});
    rb.SetVelocity({10, 0, 0});
    a.Run(3);
    EXPECT_NEAR(ball.GetTransform().Position().x, 7, 1e-5);
    ball.SetActive(true);
    a.Run(1);
    EXPECT_NEAR(ball.GetTransform().Position().x, 7.2f, 1e-3);
    EXPECT_NEAR(ball.GetTransform().Position().z, 0, 1e-5) << "the old velocity is gone";
    a.Run(30);
    EXPECT_EQ(Arena::Enters(ball, wall), 1);
    EXPECT_LT(ball.GetTransform().Position().x, 9.3f) << "the wall stops it";
}

// Once warm, putting a bullet away and firing it again, and the steps around that, take nothing
// from the heap: neither ours nor Bullet's. The same for a body (a pooled bomb or effect), also
// when it meets something new: the blocks Bullet takes for every new pair of a compound shape come
// back from its recycled slabs.
TEST(ColliderReuse, WarmDeactivateReactivateCyclesAllocateNothing) {
    struct Case {
        const char* name;
        Entity& (*make)(Arena&);
        float y;           // 0: returns onto a trigger and a wall in turn; 20: into empty space
    };
    const Case cases[] = {
        {"trigger bullet meeting a trigger and a wall", [](Arena& a) -> Entity& { return a.TriggerBall("Pooled", {0, 0, 0}); }, 0},
        {"dynamic body in empty space", [](Arena& a) -> Entity& { return a.Body("Pooled", {0, 20, 0}); }, 20},
        {"kinematic body in empty space", [](Arena& a) -> Entity& { return a.Body("Pooled", {0, 20, 0}, true); }, 20},
        {"dynamic body meeting a trigger and a wall", [](Arena& a) -> Entity& { return a.Body("Pooled", {0, 0, 0}); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arena a;
        Entity& left = a.TriggerBall("Left", {0, 0, 0}, 0.5f);
        Entity& right = a.StaticBox("Right", {4, 0, 0});
        Entity& pooled = c.make(a);
        auto cycle = [&](int i) {
            pooled.SetActive(false);
            a.Run(1);
            pooled.GetTransform().SetPosition({i % 2 ? 0.0f : 4.0f, c.y, 0});
            pooled.SetActive(true);
            a.Run(2);
        };
        for (int i = 0; i < 8; ++i) cycle(i);
        const int before = Arena::Enters(pooled, left) + Arena::Enters(pooled, right);
        const uint64_t heap = test::AllocationCount();
        const uint64_t bullet = PhysicsWorld::BulletAllocationCount();
        for (int i = 0; i < 20; ++i) cycle(i);
        EXPECT_EQ(test::AllocationCount() - heap, 0u);
        EXPECT_EQ(PhysicsWorld::BulletAllocationCount() - bullet, 0u);
        const int entered = Arena::Enters(pooled, left) + Arena::Enters(pooled, right) - before;
        EXPECT_EQ(entered, c.y == 0 ? 20 : 0) << "every return onto something is an enter";
    }
}

// Destroying inactive colliders and bodies takes their parked objects out of the world.
TEST(ColliderReuse, DestroyingWhileInactiveLeavesNothingInTheWorld) {
    Arena a;
    a.StaticBox("Floor", {0, -1, 0}, {10, 1, 10});
    a.Run(1);
    const int base = PhysicsWorld::Get().CollisionObjectCount();
    Entity& bullet = a.TriggerBall("Bullet", {0, 0, 0});
    Entity& bomb = a.Body("Bomb", {2, 0, 0});
    a.Run(1);
    bullet.SetActive(false);
    bomb.SetActive(false);
    a.Run(1);
    EXPECT_EQ(PhysicsWorld::Get().CollisionObjectCount(), base + 2) << "parked, not removed";
    a.engine.Destroy(bullet);
    a.engine.Destroy(bomb);
    a.Run(1);
    EXPECT_EQ(PhysicsWorld::Get().CollisionObjectCount(), base);
}

} // namespace
} // namespace sb
