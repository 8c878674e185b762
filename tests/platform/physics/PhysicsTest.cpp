/*
 * Steps an Engine in 0.02 s frames and checks what the physics world does to bodies, colliders,
 * triggers and rays. The fixture builds entities inactive, the test gives them shapes and bodies
 * and wakes them, and Run() advances the simulation. Contacts reach the log component on the
 * entities, which appends them to one static list that Count() searches, so that list has to be
 * emptied before a test starts. Other results are read straight from transforms, body velocities
 * and ray hits.
 */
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

// Records the contacts its entity receives as "<self>:<kind>:<other>".
class ContactLog : public Component {
public:
    // One list for all instances keeps the lines in order of delivery across entities, and keeps
    // them after the entity that wrote them is destroyed.
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
    bool destroyOnContact = false;
    int collisions = 0;
    // A copy, so that a test can look at the contact after the step that delivered it.
    Collision last;

    void OnCollision(const Collision& c) override {
        ++collisions;
        last = c;
        // Written before the destroy below, so the contact that ends the entity is still counted.
        Lines().push_back(GetEntity().Name() + ":collision:" + c.entity->Name());
        if (destroyOnContact) Engine::Current().Destroy(GetEntity());
    }
    void OnTrigger(Collider& other) override {
        Lines().push_back(GetEntity().Name() + ":trigger:" + other.GetEntity().Name());
        if (destroyOnContact) Engine::Current().Destroy(GetEntity());
    }
};

// Each test gets a new fixture and with it a new engine, but the contact lines are static and
// would carry over without the clearing in SetUp.
class Physics : public ::testing::Test {
protected:
    void SetUp() override { ContactLog::Lines().clear(); }

    // Entities are built inactive and woken once their settings are in place, as a loader does.
    Entity& Make(const char* name, Vec3 pos, const char* layer = "Default") {
        Entity& e = engine.CreateEntity(name);
        e.SetActive(false);
        e.GetTransform().SetPosition(pos);
        e.SetLayer(engine.GetProject().NameToLayer(layer));
        // Both partners of a contact carry a log, which is what lets the tests count enters on
        // each side.
        e.AddComponent<ContactLog>();
        return e;
    }
    BoxCollider& Box(Entity& e, Vec3 size, bool trigger = false) {
        auto& b = e.AddComponent<BoxCollider>();
        b.size = size;
        b.SetTrigger(trigger);
        return b;
    }
    RigidBody& Body(Entity& e, float mass = 1, bool gravity = true) {
        auto& rb = e.AddComponent<RigidBody>();
        rb.SetMass(mass);
        rb.SetUseGravity(gravity);
        return rb;
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) engine.Step(0.02);
    }
    // Compares whole lines, so the order of the names matters: "Ball:collision:Floor" does not
    // count "Floor:collision:Ball".
    int Count(const std::string& line) {
        return static_cast<int>(std::count(ContactLog::Lines().begin(), ContactLog::Lines().end(), line));
    }

    Engine engine;
};

TEST_F(Physics, ImpulseChangesVelocityByJOverMAndAccelerationIgnoresMass) {
    for (float mass : {0.5f, 2.0f, 70.0f}) {
        Entity& e = Make("Body", {0, 10, 0});
        // Gravity is off, so the velocities below come from the forces alone.
        auto& rb = Body(e, mass, false);
        Box(e, {1, 1, 1});
        e.SetActive(true);
        rb.AddForce({6, 0, 0}, ForceMode::Impulse);
        // Read without a step in between: an impulse shows in the velocity at once. 6 / 0.5 gives
        // 12, 6 / 2 gives 3.
        EXPECT_NEAR(rb.Velocity().x, 6 / mass, 1e-4) << "mass " << mass;
        // Back to zero, so that the next kind of force is measured on its own.
        rb.SetVelocity({0, 0, 0});
        rb.AddForce({0, 0, 5}, ForceMode::Acceleration);
        Run(1); // one 0.02 s step
        // An acceleration waits for the step and adds 5 * 0.02 = 0.1 whatever the mass.
        EXPECT_NEAR(rb.Velocity().z, 5 * 0.02f, 1e-4) << "mass " << mass;
        rb.SetVelocity({0, 0, 0});
        rb.AddForce({0, 0, 3}, ForceMode::VelocityChange);
        EXPECT_NEAR(rb.Velocity().z, 3, 1e-5);
        engine.Destroy(e);
        Run(1);
    }
}

TEST_F(Physics, FrozenAxesStayFrozenUnderForcesAndWrites) {
    Entity& e = Make("Body", {0, 5, 0});
    auto& rb = Body(e, 1, true);
    RigidbodyConstraints c;
    c.freezePositionY = true;
    c.freezeRotationX = c.freezeRotationY = c.freezeRotationZ = true;
    rb.SetConstraints(c);
    Box(e, {1, 1, 1});
    e.SetActive(true);
    // Along x this gives 10 m/s to a mass of 1, about 4 m in the 20 steps below, which shows that
    // the free axis still moves. The upward 50 must have no effect.
    rb.AddForce({10, 50, 0}, ForceMode::Impulse);
    rb.AddTorque({5, 5, 5}, ForceMode::Impulse);
    // Writing a velocity directly is another way to put motion on the frozen axis, and it must be
    // held back too.
    rb.SetVelocity(rb.Velocity() + Vec3(0, 3, 0));
    Run(20);
    EXPECT_NEAR(e.GetTransform().Position().y, 5, 1e-4);
    EXPECT_GT(e.GetTransform().Position().x, 1);
    EXPECT_TRUE(math::QuatEquals(e.GetTransform().Rotation(), Quat(1, 0, 0, 0)));
}

// Freezing an axis of a body already moving along it (and with a push still waiting for the
// step) stops it there, rather than letting it slide on through what can no longer stop it.
TEST_F(Physics, FreezingAMovingBodyHoldsItOnThatAxis) {
    Entity& floor = Make("Floor", {0, -0.5f, 0});
    Box(floor, {10, 1, 10});
    floor.SetActive(true);
    Entity& e = Make("Body", {0, 2, 0});
    auto& rb = Body(e, 70, true);
    Box(e, {1, 1, 1});
    e.SetActive(true);
    Run(3); // falling
    // Still pending when the constraint is set. Left in place, it would add 5000 * 0.02 = 100 m/s
    // downwards at the next step.
    rb.AddForce({0, -5000, 0}, ForceMode::Acceleration);
    RigidbodyConstraints c;
    c.freezePositionY = true;
    rb.SetConstraints(c);
    // Taken after three short steps of falling, with the box still more than a metre above the
    // floor, so it is the constraint that holds it there and not a contact.
    const float y = e.GetTransform().Position().y;
    Run(30);
    EXPECT_NEAR(e.GetTransform().Position().y, y, 1e-4);
    EXPECT_NEAR(rb.Velocity().y, 0, 1e-5);
}

// A character pushed down at 100 m/s moves 2 m in one step: with continuous collision it stops on
// a 1 m floor; without, it goes through.
TEST_F(Physics, AContinuousBodyPushedHardStopsOnTheFloorInsteadOfPassingIt) {
    for (bool continuous : {true, false}) {
        Entity& floor = Make("Floor", {0, -0.5f, 0});
        Box(floor, {10, 1, 10});
        floor.SetActive(true);
        Entity& e = Make("Body", {0, 0.05f, 0}); // just above it
        auto& rb = Body(e, 70, true);
        rb.SetContinuousCollision(continuous);
        auto& capsule = e.AddComponent<CapsuleCollider>();
        capsule.radius = 0.35f;
        capsule.height = 1.7f;
        // Half the height, which puts the entity's origin at the capsule's feet: a y of 0 then
        // means standing on the floor, whose top is at -0.5 + 0.5 = 0.
        capsule.SetCenter({0, 0.85f, 0});
        e.SetActive(true);
        rb.AddForce({0, -5000, 0}, ForceMode::Acceleration);
        Run(50);
        if (continuous) EXPECT_NEAR(e.GetTransform().Position().y, 0, 0.05);
        else EXPECT_LT(e.GetTransform().Position().y, -5) << "the floor was expected to be passed";
        engine.Destroy(e);
        // The floor goes too, so that the pass without continuous collision has only its own floor
        // to meet.
        engine.Destroy(floor);
        Run(1);
    }
}

TEST_F(Physics, BallDroppedOnTheFloorFiresOneCollisionEnterOnEachSide) {
    Entity& floor = Make("Floor", {0, -0.5f, 0});
    Box(floor, {20, 1, 20});
    floor.SetActive(true);
    Entity& ball = Make("Ball", {0, 2, 0});
    Body(ball);
    ball.AddComponent<SphereCollider>().radius = 0.5f;
    ball.SetActive(true);
    // Three seconds, long enough to land and lie there. The counts of 1 below show that resting
    // contact does not report further enters.
    Run(150);
    EXPECT_EQ(Count("Ball:collision:Floor"), 1);
    EXPECT_EQ(Count("Floor:collision:Ball"), 1);
    EXPECT_NEAR(ball.GetTransform().Position().y, 0.5f, 0.05f) << "it rests on the floor";
    const Collision& hit = ball.GetComponent<ContactLog>()->last;
    ASSERT_GT(hit.contactCount, 0);
    EXPECT_GT(hit.contacts[0].normal.y, 0.9f) << "the normal points from the floor towards the ball";
    // The sign is as seen from the ball, whose log this is: it moves down, so the floor's velocity
    // relative to it is upwards.
    EXPECT_GT(hit.relativeVelocity.y, 1) << "the floor rushes up at the falling ball";
}

TEST_F(Physics, TriggerPassingThroughACapsuleFiresOneEnterOnEachSide) {
    Entity& guy = Make("Guy", {0, 1, 0});
    Body(guy, 70, false);
    auto& cap = guy.AddComponent<CapsuleCollider>();
    cap.radius = 0.4f;
    cap.height = 2;
    guy.SetActive(true);
    Entity& bullet = Make("Bullet", {-3, 1, 0});
    bullet.AddComponent<SphereCollider>().radius = 0.1f;
    bullet.GetComponent<SphereCollider>()->SetTrigger(true);
    bullet.SetActive(true);
    // Sixty moves of 0.1 take the bullet from x = -3 to 3. It overlaps the capsule while |x| is
    // below 0.4 + 0.1 = 0.5, which is about ten steps, and still only one enter may be logged.
    for (int i = 0; i < 60; ++i) {
        bullet.GetTransform().Translate({0.1f, 0, 0}, Space::World);
        Run(1);
    }
    EXPECT_EQ(Count("Guy:trigger:Bullet"), 1);
    EXPECT_EQ(Count("Bullet:trigger:Guy"), 1);
    EXPECT_NEAR(guy.GetTransform().Position().x, 0, 1e-5) << "a trigger pushes nothing";
}

TEST_F(Physics, ColliderDisabledBeforeContactFiresNothing) {
    Entity& floor = Make("Floor", {0, -0.5f, 0});
    Box(floor, {20, 1, 20});
    floor.SetActive(true);
    Entity& ball = Make("Ball", {0, 2, 0});
    Body(ball);
    auto& s = ball.AddComponent<SphereCollider>();
    ball.SetActive(true);
    // The ball is already falling but well above the floor, so no contact can have been logged
    // before the collider is switched off.
    Run(5);
    s.SetEnabled(false);
    Run(100);
    EXPECT_TRUE(ContactLog::Lines().empty());
    EXPECT_LT(ball.GetTransform().Position().y, -1) << "without its collider it falls through";
}

TEST_F(Physics, EntityDestroyedInsideACallbackGetsNoLaterCallbacks) {
    Entity& floor = Make("Floor", {0, -0.5f, 0});
    Box(floor, {20, 1, 20});
    Entity& wall = Make("Wall", {0, 0.5f, 1.2f});
    Box(wall, {4, 4, 1});
    floor.SetActive(true);
    wall.SetActive(true);
    Entity& box = Make("Box", {0, 0.6f, 0});
    Body(box).SetVelocity({0, 0, 10});
    Box(box, {1, 1, 1});
    box.GetComponent<ContactLog>()->destroyOnContact = true;
    // Tells later whether the entity is gone; the plain reference must not be used after the
    // destroy.
    Ref<Entity> ref(box);
    box.SetActive(true);
    engine.Step(0.1); // five physics steps in one frame: the box meets the floor, then the wall
    Run(10);
    EXPECT_FALSE(ref);
    int boxLines = 0;
    // Searching backwards from position 0 can only match at the start of the line, so this counts
    // what the box heard and leaves out lines such as "Floor:collision:Box".
    for (auto& l : ContactLog::Lines()) boxLines += l.rfind("Box:", 0) == 0;
    EXPECT_EQ(boxLines, 1);
}

TEST_F(Physics, KinematicBodyFollowsItsTransformReportsItsVelocityAndFallsOnceDynamic) {
    Entity& e = Make("Platform", {0, 5, 0});
    auto& rb = Body(e);
    rb.SetKinematic(true);
    Box(e, {1, 1, 1});
    e.SetActive(true);
    // Gives the body a first placement in the world before it is moved, as its velocity is worked
    // out from one placement to the next.
    Run(1);
    for (int i = 0; i < 5; ++i) {
        e.GetTransform().Translate({0.1f, 0, 0}, Space::World); // 0.1 per 0.02 s step: 5 units/s
        Run(1);
    }
    EXPECT_NEAR(rb.Velocity().x, 5, 1e-3);
    EXPECT_NEAR(e.GetTransform().Position().y, 5, 1e-6) << "gravity does not move a kinematic body";
    rb.SetKinematic(false);
    Run(10);
    // Ten steps are 0.2 s, in which ordinary gravity gives a drop of about 0.2 from y = 5.
    EXPECT_LT(e.GetTransform().Position().y, 4.9f);
    EXPECT_NEAR(rb.Mass(), 1, 1e-6) << "the authored mass is back";
}

// A kinematic body's velocities come from its last two placements: one that turns carries what
// rests on it round with its surface, one that slides carries it along.
TEST_F(Physics, AKinematicTurntableCarriesABallRoundAndASlidingPlatformItsLoad) {
    Entity& floor = Make("Floor", {0, -0.5f, 0});
    Box(floor, {40, 1, 40});
    // The top is at 0.1 + 0.1 = 0.2. The ball's radius and half the load's height are both 0.25,
    // so at y = 0.45 each starts just touching its table instead of dropping onto it.
    Entity& table = Make("Table", {0, 0.1f, 0});
    Body(table).SetKinematic(true);
    Box(table, {5, 0.2f, 5});
    Entity& ball = Make("Ball", {1.5f, 0.45f, 0});
    Body(ball, 1);
    ball.AddComponent<SphereCollider>().radius = 0.25f;
    Entity& slide = Make("Slide", {10, 0.1f, 0});
    Body(slide).SetKinematic(true);
    Box(slide, {5, 0.2f, 5});
    Entity& load = Make("Load", {10, 0.45f, 0});
    Body(load, 1);
    Box(load, {0.5f, 0.5f, 0.5f});
    // Woken together once all is built, so nothing falls before its support is in the world.
    for (Entity* e : {&floor, &table, &ball, &slide, &load}) e->SetActive(true);
    Run(25); // both settle on their still tables
    const Vec3 settled = ball.GetTransform().Position();
    for (int i = 1; i <= 50; ++i) {
        // An absolute angle for each step, not an increment: step 50 ends at 90 degrees.
        table.GetTransform().SetRotation(math::Euler(Vec3(0, 1.8f * static_cast<float>(i), 0))); // 90 degrees a second
        Run(1);
    }
    const Vec3 turned = ball.GetTransform().Position();
    // Only the horizontal path counts. A quarter turn at radius 1.5 spans about 2.1, but a ball
    // can roll and need not keep up with the surface, so the bound is far lower.
    EXPECT_GT(glm::length(Vec3(turned.x, 0, turned.z) - Vec3(settled.x, 0, settled.z)), 0.3f)
        << "the turning surface takes the ball with it";
    EXPECT_NEAR(glm::length(Vec3(turned.x, 0, turned.z)), 1.5f, 0.5f) << "round the axis, not flung off";

    // Measured relative to the platform, which travels 50 * 0.02 = 1 m: a load left behind would
    // change this offset by about 1, well over the 0.2 allowed.
    const Vec3 before = load.GetTransform().Position() - slide.GetTransform().Position();
    for (int i = 0; i < 50; ++i) {
        slide.GetTransform().Translate({0.02f, 0, 0}, Space::World); // 1 m/s
        Run(1);
    }
    EXPECT_NEAR(slide.GetComponent<RigidBody>()->Velocity().x, 1, 1e-4);
    const Vec3 after = load.GetTransform().Position() - slide.GetTransform().Position();
    EXPECT_LT(glm::length(after - before), 0.2f) << "the load rides along with the table";
}

// Bullet is only given the placements that changed: whatever moved a kinematic body, a static
// collider or a trigger (itself, a parent, a teleport, a change while it was out of the world,
// a while as a dynamic body, a new center), the step after it finds it where its transform says.
TEST_F(Physics, KinematicBodiesStaticCollidersAndTriggersStandWhereTheirTransformsPutThem) {
    enum Kind { KinematicBody, StaticCollider, Trigger };
    struct Case {
        const char* name;
        Kind kind;
        // Does the one change under test, on the parent or on the entity itself. It must take the
        // box at least 0.3 along +x, which is checked below.
        std::function<void(Entity& parent, Entity& self)> move;
    };
    const std::vector<Case> cases = {
        {"kinematic, moved itself", KinematicBody, [](Entity&, Entity& s) { s.GetTransform().SetPosition({3, 0, s.GetTransform().Position().z}); }},
        {"kinematic, its parent moved", KinematicBody, [](Entity& p, Entity&) { p.GetTransform().Translate({2.5f, 0, 0}, Space::World); }},
        {"kinematic, its parent turned", KinematicBody, [](Entity& p, Entity& s) {
             // Sets the child off the parent's axis, so that the turn swings it from +z round to
             // +x, 2 units away. The box is a cube, so after 90 degrees its near face is still
             // half a unit from its center.
             s.GetTransform().SetLocalPosition({0, 0, 2});
             p.GetTransform().SetLocalEulerAngles({0, 90, 0});
         }},
        {"kinematic, teleported", KinematicBody, [](Entity&, Entity& s) { s.GetComponent<RigidBody>()->SetPosition({4, 0, s.GetTransform().Position().z}); }},
        {"kinematic, moved while out of the world", KinematicBody, [](Entity&, Entity& s) {
             // Moved while inactive, so the new placement has to be picked up when it is woken.
             s.SetActive(false);
             s.GetTransform().Translate({1.5f, 0, 0}, Space::World);
             s.SetActive(true);
         }},
        {"kinematic, dynamic for a while", KinematicBody, [](Entity&, Entity& s) {
             // One step at 20 units/s moves it by 0.4, just past the 0.3 asked of a case. Back as
             // a kinematic body it must be found where the simulation left it, not at its last
             // kinematic placement.
             s.GetComponent<RigidBody>()->SetKinematic(false);
             s.GetComponent<RigidBody>()->SetVelocity({20, 0, 0});
             Engine::Current().Step(0.02);
             s.GetComponent<RigidBody>()->SetKinematic(true);
         }},
        {"kinematic, written unchanged, then its parent moved", KinematicBody, [](Entity& p, Entity& s) {
             // A write that changes nothing, with a step to take it in. The parent's move after it
             // must still be noticed.
             s.GetTransform().SetLocalPosition(s.GetTransform().LocalPosition());
             Engine::Current().Step(0.02);
             p.GetTransform().Translate({1, 0, 0}, Space::World);
         }},
        {"static collider, its parent moved", StaticCollider, [](Entity& p, Entity&) { p.GetTransform().Translate({2, 0, 0}, Space::World); }},
        {"static collider, new center", StaticCollider, [](Entity&, Entity& s) { s.GetComponent<BoxCollider>()->SetCenter({1.25f, 0, 0}); }},
        {"trigger, its parent moved", Trigger, [](Entity& p, Entity&) { p.GetTransform().Translate({3.5f, 0, 0}, Space::World); }},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // Each case gets its own row along z, 3 units from the next, so a ray along x meets one
        // case's box.
        const float z = 3.0f * static_cast<float>(i);
        Entity& parent = Make("Parent", {0, 0, z});
        Entity& self = Make(c.name, {0, 0, z});
        self.GetTransform().SetParent(&parent.GetTransform());
        // Without gravity, so the case that turns dynamic for a step does not sink out of the
        // ray's height.
        if (c.kind == KinematicBody) Body(self, 1, false).SetKinematic(true);
        Box(self, {1, 1, 1}, c.kind == Trigger);
        parent.SetActive(true);
        self.SetActive(true);
        Run(2);
        // Where the ray from x = -10 meets the box's near face: its center from the transform.
        auto nearFace = [&] {
            // Half the box is 0.5 and the ray starts 10 to the left of the origin: a center at x =
            // 0 gives 9.5, one at x = 3 gives 12.5. This side never asks the physics world, so
            // comparing it with firstHit() shows whether the two agree.
            const BoxCollider& box = *self.GetComponent<BoxCollider>();
            return self.GetTransform().TransformPoint(box.Center()).x - 0.5f + 10;
        };
        auto firstHit = [&] {
            // The row is read from the transform at each call. A miss gives -1, which no expected
            // distance comes near, so it fails the check rather than ending the test.
            auto hits = PhysicsWorld::Get().RaycastAll({-10, 0, self.GetTransform().Position().z}, {1, 0, 0}, 30);
            return hits.empty() ? -1.0f : hits[0].distance;
        };
        EXPECT_NEAR(firstHit(), nearFace(), 0.01f) << c.name << ", before the move";
        const float before = nearFace();
        c.move(parent, self);
        Run(1);
        EXPECT_NEAR(firstHit(), nearFace(), 0.01f) << c.name;
        // Guards the check above: a move that did nothing would pass it without proving anything.
        EXPECT_GT(nearFace() - before, 0.3f) << c.name << ": the case moves the box";
        // Further steps with no change must neither undo the new placement nor let it drift.
        Run(2);
        EXPECT_NEAR(firstHit(), nearFace(), 0.01f) << c.name << ", steps later";
        parent.SetActive(false); // out of the next case's way
    }
}

TEST_F(Physics, RaycastAllReturnsEveryHitAndHonoursMasksLayersAndTriggers) {
    const char* layers[] = {"Default", "Obstacle", "Default"};
    for (int i = 0; i < 3; ++i) {
        // The centers are at x = 2, 5 and 8, so the near faces are at 1.5, 4.5 and 7.5. The last
        // box is a trigger.
        Entity& b = Make(("Box" + std::to_string(i)).c_str(), {2.0f + 3 * i, 0, 0}, layers[i]);
        Box(b, {1, 1, 1}, i == 2);
        b.SetActive(true);
    }
    // Sits inside Box1 on the ray's path, so it would be a fourth hit if its layer were not left
    // out.
    Entity& hidden = Make("Hidden", {5, 0, 0}, "IgnoreRays");
    Box(hidden, {0.5f, 0.5f, 0.5f});
    hidden.SetActive(true);

    auto hits = PhysicsWorld::Get().RaycastAll({0, 0, 0}, {1, 0, 0}, 20);
    ASSERT_EQ(hits.size(), 3u) << "the ignore-rays layer is never hit";
    const float expected[] = {1.5f, 4.5f, 7.5f};
    // The hits are expected nearest first.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(hits[i].entity->Name(), "Box" + std::to_string(i));
        EXPECT_NEAR(hits[i].distance, expected[i], 0.05f);
        EXPECT_TRUE(math::VecEquals(hits[i].normal, {-1, 0, 0})) << i;
    }
    EXPECT_EQ(PhysicsWorld::Get().RaycastAll({0, 0, 0}, {1, 0, 0}, 20, engine.GetProject().GetMask({"Obstacle"})).size(), 1u);
    // All layers are let through here, so only the trigger, Box2, drops out.
    EXPECT_EQ(PhysicsWorld::Get().RaycastAll({0, 0, 0}, {1, 0, 0}, 20, ~0u, TriggerInteraction::Ignore).size(), 2u);
    // The project setting decides for casts that do not say how to treat triggers, like the next
    // one. It stays off for the rest of the test, which the last cast does not feel, as the
    // trigger is beyond its reach.
    engine.GetProject().raysHitTriggers = false;
    EXPECT_EQ(PhysicsWorld::Get().RaycastAll({0, 0, 0}, {1, 0, 0}, 20).size(), 2u);
    EXPECT_EQ(PhysicsWorld::Get().RaycastAll({0, 0, 0}, {1, 0, 0}, 3).size(), 1u) << "the distance limits the ray";
}

TEST_F(Physics, ChildCollidersFormTheBodysShapeAndIgnoredLayersPassThrough) {
    Entity& floor = Make("Floor", {0, -0.5f, 0});
    Box(floor, {20, 1, 20});
    floor.SetActive(true);
    Entity& body = Make("Body", {0, 3, 0});
    Body(body);
    Entity& part = Make("Part", {0, 2, 0});
    part.GetTransform().SetParent(&body.GetTransform());
    Box(part, {1, 1, 1});
    body.SetActive(true);
    part.SetActive(true);
    // The child's box adds no body of its own, and the floor, which has a collider but no
    // RigidBody, is not counted either.
    EXPECT_EQ(PhysicsWorld::Get().BodyCount(), 1);
    Run(150);
    // Half the child's box above the floor's top at 0. The body's own entity has no collider, so
    // nothing else could hold it up.
    EXPECT_NEAR(part.GetTransform().Position().y, 0.5f, 0.05f) << "the child's box carries the body";
    EXPECT_EQ(Count("Part:collision:Floor"), 1);
    EXPECT_EQ(Count("Body:collision:Floor"), 1) << "the body's entity hears its parts' contacts";

    // The layer pair is switched off before the ghost is woken, so it never touches the floor with
    // the old rule.
    engine.GetProject().SetLayersCollide(engine.GetProject().NameToLayer("Ragdoll"), 0, false);
    Entity& ghost = Make("Ghost", {3, 2, 0}, "Ragdoll");
    Body(ghost);
    Box(ghost, {1, 1, 1});
    ghost.SetActive(true);
    // The ghost is at x = 3, over a floor that reaches to x = 10, so ending below it means it went
    // through and not past the edge.
    Run(60);
    EXPECT_LT(ghost.GetTransform().Position().y, -1) << "layers that do not collide pass through";
}

} // namespace
} // namespace sb

using sb::ContactLog;
// The macro is used at global scope, and the using-declaration above makes the component's name
// visible there.
SB_REGISTER_COMPONENT(ContactLog);
