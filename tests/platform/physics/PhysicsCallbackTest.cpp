// What game code may do from inside the physics layer's callbacks: contact handlers that destroy,
// deactivate, move, re-shape, spawn and cast, and ray-hit handlers that cast again.
#include "core/AllocationCounting.h"
#include "platform/Engine.h"
#include "platform/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace sb {
namespace {

// Counts the enters its entity hears (into a counter that outlives a destroyed entity) and, on
// the first, runs what the case asks of a handler.
struct ContactReaction : Component {
    std::function<void(ContactReaction&)> onFirst;
    int* enters = nullptr;
    void Heard() {
        if (++*enters == 1 && onFirst) onFirst(*this);
    }
    void OnCollision(const Collision&) override { Heard(); }
    void OnTrigger(Collider&) override { Heard(); }
};

struct Scene {
    Engine engine;

    Entity& Make(const char* name, Vec3 pos, int& enters) {
        Entity& e = engine.CreateEntity(name);
        e.SetActive(false);
        e.GetTransform().SetPosition(pos);
        e.AddComponent<ContactReaction>().enters = &enters;
        return e;
    }
    Entity& StaticBox(const char* name, Vec3 pos, Vec3 size, int& enters) {
        Entity& e = Make(name, pos, enters);
        e.AddComponent<BoxCollider>().size = size;
        e.SetActive(true);
        return e;
    }

    // A ball over the seam of two floor tiles: it lands on both in the same step, so that step
    // delivers two enters to it. Returns the ball (a handler may have destroyed it) once it has
    // heard its first.
    Ref<Entity> LandBallOnSeam(int& ballEnters, int& tileEnters, std::function<void(ContactReaction&)> onFirst) {
        StaticBox("Left", {-1, -0.5f, 0}, {2, 1, 2}, tileEnters);
        StaticBox("Right", {1, -0.5f, 0}, {2, 1, 2}, tileEnters);
        Entity& ball = Make("Ball", {0, 1, 0}, ballEnters);
        ball.AddComponent<RigidBody>();
        ball.AddComponent<SphereCollider>().radius = 0.5f;
        ball.GetComponent<ContactReaction>()->onFirst = std::move(onFirst);
        Ref<Entity> ref(ball);
        ball.SetActive(true);
        for (int steps = 0; ballEnters == 0 && steps < 200; ++steps) engine.Step(0.02);
        return ref;
    }
};

// The ball's handler acts on its first enter; the counts are those of the step it landed in, the
// checks (`after`) come one step later.
TEST(PhysicsCallback, AContactHandlerMayDestroyMoveReshapeSpawnAndCastAsTheContractAllows) {
    struct Case {
        const char* name;
        std::function<void(ContactReaction&)> act;
        int ballEnters;    // the ball's enters in the step of its first contact
        int tilesHearBall; // the tiles' enters from the ball in that step
        std::function<void(Ref<Entity> ball)> after;
    };
    int spawnedEnters = 0;
    int rayHits = -1;
    auto alive = [](Ref<Entity> ball) { EXPECT_TRUE(ball); };
    const Case cases[] = {
        {"destroy", [](ContactReaction& r) { Engine::Current().Destroy(r.GetEntity()); }, 1, 2,
         [](Ref<Entity> ball) { EXPECT_FALSE(ball); }},
        {"deactivate", [](ContactReaction& r) { r.GetEntity().SetActive(false); }, 1, 1, alive},
        // A pooled object put away and fired again at once: it starts afresh, and nothing gathered
        // before it left reaches it.
        {"pool round trip",
         [](ContactReaction& r) {
             r.GetEntity().SetActive(false);
             r.GetEntity().SetActive(true);
         },
         1, 1, alive},
        {"teleport", [](ContactReaction& r) { r.GetComponent<RigidBody>()->SetPosition({0, 50, 0}); }, 2, 2,
         [](Ref<Entity> ball) { EXPECT_GT(ball->GetTransform().Position().y, 40); }},
        {"turn kinematic", [](ContactReaction& r) { r.GetComponent<RigidBody>()->SetKinematic(true); }, 2, 2,
         [](Ref<Entity> ball) { EXPECT_TRUE(ball->GetComponent<RigidBody>()->IsKinematic()); }},
        {"become a trigger", [](ContactReaction& r) { r.GetComponent<SphereCollider>()->SetTrigger(true); }, 2, 2,
         alive},
        {"spawn and cast",
         [&](ContactReaction&) {
             // A trigger sunk into the right tile, under the ball.
             Entity& e = Engine::Current().CreateEntity("Spawned");
             e.GetTransform().SetPosition({0.2f, 0, 0});
             e.AddComponent<ContactReaction>().enters = &spawnedEnters;
             auto& box = e.AddComponent<BoxCollider>();
             box.size = {0.2f, 0.2f, 0.2f};
             box.SetTrigger(true);
             rayHits = static_cast<int>(PhysicsWorld::Get().RaycastAll({0.2f, 10, 0}, {0, -1, 0}, 20).size());
         },
         2, 2,
         [&](Ref<Entity>) {
             EXPECT_EQ(rayHits, 3) << "ball, spawned trigger, tile: what a handler creates is seen by rays at once";
             EXPECT_GT(spawnedEnters, 0) << "it takes part in contacts from the next step";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        int ballEnters = 0, tileEnters = 0;
        spawnedEnters = 0;
        Ref<Entity> ball = s.LandBallOnSeam(ballEnters, tileEnters, c.act);
        ASSERT_GT(ballEnters, 0) << "the ball never landed";
        EXPECT_EQ(ballEnters, c.ballEnters);
        EXPECT_EQ(tileEnters, c.tilesHearBall);
        EXPECT_EQ(spawnedEnters, 0) << "nothing reaches what a handler made from the step it was made in";
        s.engine.Step(0.02);
        c.after(ball);
    }
}

// Casts along its ray and hands each hit to a handler that casts a ray of its own (as a damage
// handler may), `depth` levels deep.
struct NestedCaster {
    int depth = 0;
    int innerCasts = 0;

    void Cast(Vec3 from, Vec3 dir, int level, std::vector<std::vector<std::string>>& seen) {
        auto hits = PhysicsWorld::Get().RaycastAll(from, dir, 30);
        std::vector<std::string> names;
        for (const RaycastHit& h : hits) names.push_back(h.entity->Name());
        for (const RaycastHit& h : hits)
            if (level < depth) {
                ++innerCasts;
                Cast(h.point + Vec3(0, 0, -5), {0, 0, 1}, level + 1, seen); // across the row, through a column
            }
        std::vector<std::string> after;
        for (const RaycastHit& h : hits) after.push_back(h.entity->Name());
        EXPECT_EQ(after, names) << "level " << level << ": a cast from a handler overwrote these hits";
        if (level == 0) seen.push_back(after);
    }
};

TEST(PhysicsCallback, ARayCastFromAHandlerOfAnotherCastsHitsLeavesThemIntactAndAllocatesNothingOnceWarm) {
    Scene s;
    int enters = 0;
    // A row of boxes along x, and behind each a column along z: the inner casts hit more boxes
    // than the outer one, so a shared buffer would be refilled and reordered.
    for (int i = 0; i < 3; ++i) {
        const float x = 3.0f * (i + 1);
        s.StaticBox(("Row" + std::to_string(i)).c_str(), {x, 0, 0}, {1, 1, 1}, enters);
        for (int k = 1; k <= 4; ++k) {
            const std::string name = "Col" + std::to_string(i) + "_" + std::to_string(k);
            s.StaticBox(name.c_str(), {x, 0, 2.0f * k}, {1, 1, 1}, enters);
        }
    }
    for (int depth : {1, 2}) {
        SCOPED_TRACE(depth);
        NestedCaster caster{depth};
        std::vector<std::vector<std::string>> seen;
        caster.Cast({0, 0, 0}, {1, 0, 0}, 0, seen);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0], (std::vector<std::string>{"Row0", "Row1", "Row2"}));
        EXPECT_GT(caster.innerCasts, 0);
    }
    // Warm now: the same nesting again takes nothing from the heap for its hits.
    auto outer = PhysicsWorld::Get().RaycastAll({0, 0, 0}, {1, 0, 0}, 30);
    const uint64_t heap = test::AllocationCount();
    size_t inner = 0;
    for (const RaycastHit& h : outer) {
        auto hits = PhysicsWorld::Get().RaycastAll(h.point + Vec3(0, 0, -5), {0, 0, 1}, 30);
        for (const RaycastHit& g : hits)
            inner += PhysicsWorld::Get().RaycastAll(g.point + Vec3(0, 5, 0), {0, -1, 0}, 10).size();
    }
    EXPECT_EQ(test::AllocationCount() - heap, 0u);
    EXPECT_GT(inner, 0u);
    ASSERT_EQ(outer.size(), 3u);
    EXPECT_EQ(outer[2].entity->Name(), "Row2");
}

} // namespace
} // namespace sb

using sb::ContactReaction;
SB_REGISTER_COMPONENT(ContactReaction);
