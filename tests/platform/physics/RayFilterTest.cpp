// A ray that asks for some layers only, or leaves triggers out, may pass a whole object before
// Bullet walks its shape. What it returns must be exactly what a ray that takes everything returns,
// with the layers and triggers it does not want taken out: the same colliders, distances and
// normals, in the same order, however the object's colliders are spread over layers and however
// their layers changed since they joined.
#include "platform/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"

#include <gtest/gtest.h>

#include <cmath>

#include <stdexcept>
#include <string>
#include <vector>

namespace sb {
namespace {

class RayFilter : public ::testing::Test {
protected:
    int Layer(const char* name) const { return engine.GetProject().NameToLayer(name); }

    // Entities are built inactive and woken once their settings are in place, as a loader does.
    Entity& Make(const char* name, Vec3 pos, const char* layer, Entity* parent = nullptr) {
        Entity& e = engine.CreateEntity(name);
        e.SetActive(false);
        if (parent) e.GetTransform().SetParent(&parent->GetTransform());
        e.GetTransform().SetPosition(pos);
        e.SetLayer(Layer(layer));
        made_.push_back(&e);
        return e;
    }
    static BoxCollider& Box(Entity& e, bool trigger = false) {
        auto& b = e.AddComponent<BoxCollider>();
        b.size = Vec3(0.5f);
        b.SetTrigger(trigger);
        return b;
    }
    static void Body(Entity& e) {
        auto& rb = e.AddComponent<RigidBody>();
        rb.SetMass(1);
        rb.SetUseGravity(false);
    }

    // One row of objects along +x, two metres apart, so no two hits are at the same distance:
    // single colliders of each kind, and bodies whose parts are spread over layers.
    void BuildRow() {
        Entity* made[] = {
            &Make("Wall", {2, 0, 0}, "Obstacle"),
            &Make("Floor", {4, 0, 0}, "Default"),
            &Make("Sensor", {6, 0, 0}, "Default"),
            &Make("Hidden", {8, 0, 0}, "IgnoreRays"),
            &Make("Runner", {10, 0, 0}, "Character"),
        };
        Box(*made[0]);
        Box(*made[1]);
        Box(*made[2], true);
        Box(*made[3]);
        Body(*made[4]);
        Box(*made[4]);
        // A character's body with a bone on another layer and a shield on a third; the body's own
        // entity on a layer none of its parts are on.
        Entity& mixed = Make("Mixed", {14, 0, 0}, "Default");
        Body(mixed);
        Entity& bone = Make("Bone", {12, 0, 0}, "Ragdoll", &mixed);
        Entity& shield = Make("Shield", {16, 0, 0}, "Obstacle", &mixed);
        Box(bone);
        Box(shield);
        // A body whose only part on the ray is on an ignored layer, beside one on the obstacles.
        Entity& guarded = Make("Guarded", {18, 0, 0}, "Character");
        Body(guarded);
        Box(guarded);
        Entity& ghost = Make("Ghost", {20, 0, 0}, "IgnoreRays", &guarded);
        Box(ghost);
        for (Entity* e : {made[0], made[1], made[2], made[3], made[4], &mixed, &guarded}) e->SetActive(true);
        for (Entity* e : {&bone, &shield, &ghost}) e->SetActive(true);
    }

    struct Beside {
        Entity& ball;
        Entity& mover;
    };
    // Shapes the row lacks, off its line at `height`: a turned box, a capsule (turned by
    // `pillTurn`), a sphere and a moving body.
    Beside BuildShapesBesideTheRow(float height, Vec3 pillTurn) {
        Entity& turned = Make("Turned", {5, height + 0.3f, 1.5f}, "Obstacle");
        turned.GetTransform().SetRotation(math::Euler(Vec3(20, 35, 10)));
        Box(turned).size = Vec3(1.5f, 0.4f, 0.8f);
        Entity& pill = Make("Pill", {9, height - 0.2f, -1}, "Ragdoll");
        pill.GetTransform().SetRotation(math::Euler(pillTurn));
        auto& capsule = pill.AddComponent<CapsuleCollider>();
        capsule.radius = 0.3f;
        capsule.height = 1.4f;
        Entity& ball = Make("Ball", {3, height + 0.4f, -0.7f}, "Default");
        ball.AddComponent<SphereCollider>().radius = 0.45f;
        Entity& mover = Make("Mover", {7, height, 0.6f}, "Ragdoll");
        Body(mover);
        Box(mover);
        for (Entity* e : {&turned, &pill, &ball, &mover}) e->SetActive(true);
        return {ball, mover};
    }

    struct Seen {
        const Collider* collider;
        float distance;
        Vec3 normal;
        bool operator==(const Seen&) const = default;
    };
    static std::vector<Seen> Cast(uint32_t mask, TriggerInteraction triggers) {
        std::vector<Seen> out;
        for (const RaycastHit& h : PhysicsWorld::Get().RaycastAll({0, 0, 0}, {1, 0, 0}, 30, mask, triggers))
            out.push_back({h.collider, h.distance, h.normal});
        return out;
    }
    // What the ray should see: every hit of one that takes all layers and triggers, less those
    // the query turns away, read as the colliders stand now.
    static std::vector<Seen> Expected(uint32_t mask, bool triggers) {
        std::vector<Seen> out;
        for (const RaycastHit& h : PhysicsWorld::Get().RaycastAll({0, 0, 0}, {1, 0, 0}, 30, ~0u, TriggerInteraction::Collide))
            if (((mask >> h.entity->Layer()) & 1u) && (triggers || !h.collider->IsTrigger()))
                out.push_back({h.collider, h.distance, h.normal});
        return out;
    }
    static std::vector<std::string> Names(const std::vector<Seen>& hits) {
        std::vector<std::string> out;
        for (const Seen& s : hits) out.push_back(s.collider->GetEntity().Name());
        return out;
    }

    // Every query of the table against the row as it stands.
    void ExpectEveryQueryAgrees(const char* stage) {
        const Project& p = engine.GetProject();
        const struct {
            uint32_t mask;
            TriggerInteraction triggers;
        } queries[] = {
            {~0u, TriggerInteraction::Collide},
            {~0u, TriggerInteraction::Ignore},
            {p.GetMask({"Obstacle"}), TriggerInteraction::Ignore},
            {p.GetMask({"Obstacle"}), TriggerInteraction::Collide},
            {p.GetMask({"Default"}), TriggerInteraction::Collide},
            {p.GetMask({"Default"}), TriggerInteraction::Ignore},
            {p.GetMask({"Character"}), TriggerInteraction::UseGlobal},
            {p.GetMask({"Ragdoll"}), TriggerInteraction::UseGlobal},
            {p.GetMask({"Ragdoll", "Obstacle"}), TriggerInteraction::Ignore},
            {p.GetMask({"IgnoreRays"}), TriggerInteraction::Collide},
            {p.GetMask({"Water"}), TriggerInteraction::Collide},
            {0u, TriggerInteraction::Collide},
        };
        for (const auto& q : queries) {
            const bool triggers = q.triggers == TriggerInteraction::UseGlobal ? p.raysHitTriggers
                                                                             : q.triggers == TriggerInteraction::Collide;
            const std::vector<Seen> expected = Expected(q.mask, triggers);
            const std::vector<Seen> got = Cast(q.mask, q.triggers);
            EXPECT_EQ(got, expected) << stage << ", mask " << std::hex << q.mask << std::dec << ", triggers "
                                     << static_cast<int>(q.triggers) << "\n  got:      " << ::testing::PrintToString(Names(got))
                                     << "\n  expected: " << ::testing::PrintToString(Names(expected));
        }
    }

    // Inactive ones too, which the engine's look-up leaves out.
    Entity& Find(const std::string& name) {
        for (Entity* e : made_)
            if (e->Name() == name) return *e;
        throw std::runtime_error("no entity " + name);
    }

    Engine engine;
    std::vector<Entity*> made_;
};

TEST_F(RayFilter, AMaskedRayHitsExactlyWhatAnUnmaskedOneHitsOnItsLayers) {
    BuildRow();
    const std::vector<std::string> all = Names(Expected(~0u, true));
    ASSERT_EQ(all, (std::vector<std::string>{"Wall", "Floor", "Sensor", "Runner", "Bone", "Shield", "Guarded"}))
        << "the row as built: the ignore-rays layer is never hit";
    ExpectEveryQueryAgrees("as built");
    EXPECT_EQ(Names(Cast(engine.GetProject().GetMask({"Obstacle"}), TriggerInteraction::Ignore)),
              (std::vector<std::string>{"Wall", "Shield"}))
        << "a body's part on the asked layer is hit though its body's entity and other parts are not on it";
}

TEST_F(RayFilter, LayersAndTriggersChangedInPlayCountAsTheyAreNow) {
    BuildRow();
    // Layers written after the colliders joined: nothing tells the physics, and the ray must still
    // read them as they are. A part of a body moves onto and off the asked layers, a single
    // collider and a body's own entity too, and the ignored part of a body comes into sight.
    Find("Bone").SetLayer(Layer("Obstacle"));
    Find("Shield").SetLayer(Layer("Water"));
    Find("Floor").SetLayer(Layer("Character"));
    Find("Runner").SetLayer(Layer("Ragdoll"));
    Find("Ghost").SetLayer(Layer("Obstacle"));
    ExpectEveryQueryAgrees("after the layers changed");
    EXPECT_EQ(Names(Cast(engine.GetProject().GetMask({"Obstacle"}), TriggerInteraction::Ignore)),
              (std::vector<std::string>{"Wall", "Bone", "Ghost"}));

    // The sensor stops being a trigger and the wall becomes one.
    Find("Sensor").GetComponent<BoxCollider>()->SetTrigger(false);
    Find("Wall").GetComponent<BoxCollider>()->SetTrigger(true);
    ExpectEveryQueryAgrees("after the trigger flags changed");

    // A part leaves its body's compound, and comes back.
    Find("Bone").SetActive(false);
    ExpectEveryQueryAgrees("with a part gone");
    Find("Bone").SetActive(true);
    ExpectEveryQueryAgrees("with the part back");
}

// A ray cast only as far as its caller looks (RaycastAllWithin) walks far fewer objects, and what
// it returns must be what the whole ray returns up to that reach, to the bit and in its order:
// for rays straight along the row and slanting across it, for every reach from nothing to past
// the ray's end, with bodies standing, moved by code, and just pushed through a physics step.
TEST_F(RayFilter, ARayWithinAReachHitsExactlyWhatTheWholeRayHitsUpToIt) {
    BuildRow();
    // Shapes the row lacks, off its line.
    auto [ball, mover] = BuildShapesBesideTheRow(0, Vec3(0));

    const Vec3 origins[] = {{0, 0, 0}, {-1, 0.1f, 0.4f}, {1.5f, -0.1f, -0.5f}};
    const Vec3 directions[] = {{1, 0, 0}, {1, 0.02f, 0.1f}, {1, -0.03f, -0.12f}, {0.7f, 0, 0.7f}};
    const float reaches[] = {0, 0.7f, 1.75f, 2.9f, 4.5f, 8.01f, 13, 29.9f, 30, 1e9f};
    auto expectAgreement = [&](const char* stage) {
        for (const Vec3& o : origins)
            for (const Vec3& d : directions)
                for (const float reach : reaches) {
                    std::vector<Seen> expected, got;
                    for (const RaycastHit& h : PhysicsWorld::Get().RaycastAll(o, d, 30))
                        if (h.distance <= reach) expected.push_back({h.collider, h.distance, h.normal});
                    for (const RaycastHit& h : PhysicsWorld::Get().RaycastAllWithin(o, d, 30, reach))
                        got.push_back({h.collider, h.distance, h.normal});
                    EXPECT_EQ(got, expected) << stage << ", reach " << reach << "\n  got:      "
                                             << ::testing::PrintToString(Names(got))
                                             << "\n  expected: " << ::testing::PrintToString(Names(expected));
                }
    };
    expectAgreement("as built");
    Find("Turned").GetTransform().SetPosition({6, 0.1f, 0.4f});
    Find("Pill").GetTransform().SetPosition({2.5f, 0, 0.2f});
    expectAgreement("after code moved two colliders");
    mover.GetComponent<RigidBody>()->SetVelocity({-40, 0, -30});
    engine.Step();
    expectAgreement("after a step moved a body");
    // A reach that is no number finds only what lies at the origin, as a reach of nothing does.
    EXPECT_TRUE(PhysicsWorld::Get().RaycastAllWithin({0, 0, 0}, {1, 0, 0}, 30, std::nanf("")).empty());
}

// The broadphase files moving objects under boxes grown ahead of them, and a ray tests an object's
// shape only where the ray meets the box of that shape as it stands. Every shape must still be hit
// by a ray aimed at it from any side: along the axes (a direction with zero parts), along the
// diagonals, turned, held in a body off its centre, and after a step moved a body fast.
TEST_F(RayFilter, EveryShapeIsHitByARayAimedAtItFromAnySide) {
    BuildRow();
    auto [ball, mover] = BuildShapesBesideTheRow(3, Vec3(0, 0, 70));

    // Towards a cube's faces, edges and corners: along the axes (directions with zero parts) and
    // the diagonals.
    std::vector<Vec3> directions;
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y)
            for (int z = -1; z <= 1; ++z)
                if (x != 0 || y != 0 || z != 0) directions.push_back(glm::normalize(Vec3(x, y, z)));
    auto side = [](Vec3 d) {
        return "from (" + std::to_string(d.x) + ", " + std::to_string(d.y) + ", " + std::to_string(d.z) + ")";
    };
    auto hitsOf = [](Vec3 from, Vec3 dir, const Collider* c) {
        std::vector<float> distances;
        for (const RaycastHit& h : PhysicsWorld::Get().RaycastAll(from, dir, 12, ~0u, TriggerInteraction::Collide))
            if (h.collider == c) distances.push_back(h.distance);
        return distances;
    };
    const Collider* ballCollider = ball.GetComponent<Collider>();

    auto expectEveryShapeHit = [&](const char* stage) {
        for (const char* name : {"Wall", "Sensor", "Runner", "Bone", "Shield", "Turned", "Pill", "Ball", "Mover"}) {
            const Entity& target = Find(name);
            const Collider* collider = target.GetComponent<Collider>();
            const Vec3 at = target.GetTransform().Position();
            for (const Vec3& dir : directions) {
                const std::vector<float> hits = hitsOf(at - dir * 6.0f, dir, collider);
                ASSERT_FALSE(hits.empty()) << stage << ": " << name << " " << side(dir);
                if (collider == ballCollider) {
                    EXPECT_NEAR(hits[0], 6 - 0.45f, 2e-3f) << stage << ": " << side(dir);
                }
            }
        }
        // Rays that pass near the edge: a box's along its faces, the ball's just inside its rim.
        const Vec3 wall = Find("Wall").GetTransform().Position();
        const Collider* wallBox = Find("Wall").GetComponent<Collider>();
        for (int axis = 0; axis < 3; ++axis)
            for (const float way : {-1.0f, 1.0f})
                for (const Vec3 edge : {Vec3(0.24f, 0.24f, 0.24f), Vec3(-0.24f, 0.24f, -0.24f), Vec3(0.24f, -0.24f, 0.24f)}) {
                    Vec3 dir(0), from = wall + edge;
                    dir[axis] = way;
                    from[axis] = wall[axis] - way * 6;
                    EXPECT_EQ(hitsOf(from, dir, wallBox).size(), 1u) << stage << ": the wall along axis " << axis << " way " << way;
                }
        const Vec3 centre = ball.GetTransform().Position();
        for (const Vec3& dir : directions) {
            const Vec3 across = glm::normalize(glm::cross(dir, std::abs(dir.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0)));
            for (const float turn : {1.0f, -1.0f})
                EXPECT_EQ(hitsOf(centre - dir * 6.0f + across * (turn * 0.97f * 0.45f), dir, ballCollider).size(), 1u)
                    << stage << ": the ball's rim " << side(dir);
        }
    };
    expectEveryShapeHit("as built");
    mover.GetComponent<RigidBody>()->SetVelocity({-40, 0, -30});
    engine.Step();
    expectEveryShapeHit("after a step moved a body");
}

} // namespace
} // namespace sb
