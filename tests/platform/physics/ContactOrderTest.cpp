// Contacts of one step are delivered in the order of their colliders' object slots. A process that
// runs several engines one after another (the tests, the fuzz harnesses) must see the same order in
// each of them, whatever the engines before it created and destroyed.
#include "platform/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace sb {
namespace {

struct LandingLog : Component {
    std::vector<std::string>* log = nullptr;
    void OnCollision(const Collision& c) override { log->push_back(c.entity->Name()); }
};

// Four balls dropped onto one floor land in the same step; returns whom the floor heard, in order.
std::vector<std::string> LandingOrder() {
    Engine engine;
    std::vector<std::string> log;
    Entity& floor = engine.CreateEntity("Floor");
    floor.GetTransform().SetPosition({0, -0.5f, 0});
    floor.AddComponent<BoxCollider>().size = {20, 1, 20};
    floor.AddComponent<LandingLog>().log = &log;
    for (int i = 0; i < 4; ++i) {
        Entity& ball = engine.CreateEntity("Ball" + std::to_string(i));
        ball.GetTransform().SetPosition({static_cast<float>(i * 2 - 3), 1, 0});
        ball.AddComponent<RigidBody>();
        ball.AddComponent<SphereCollider>().radius = 0.5f;
    }
    for (int steps = 0; log.size() < 4 && steps < 200; ++steps) engine.Step(0.02);
    return log;
}

// An engine that leaves its slots free in a scrambled order: entities made in a row and destroyed
// every other one first, forwards or backwards.
void ChurnSlots(bool reversed) {
    Engine engine;
    std::vector<Entity*> made;
    for (int i = 0; i < 40; ++i) made.push_back(&engine.CreateEntity("Churn"));
    if (reversed) std::reverse(made.begin(), made.end());
    for (size_t i = 0; i < made.size(); i += 2) engine.Destroy(*made[i]);
    engine.Step(0.02);
    for (size_t i = 1; i < made.size(); i += 2) engine.Destroy(*made[i]);
    engine.Step(0.02);
}

TEST(ContactOrder, EveryEngineOfAProcessHearsTheStepsContactsInTheSameOrder) {
    const std::vector<std::string> first = LandingOrder();
    ASSERT_EQ(first.size(), 4u) << "the balls never landed together";
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "after slots freed backwards" : "after slots freed forwards");
        ChurnSlots(reversed);
        EXPECT_EQ(LandingOrder(), first);
    }
}

} // namespace
} // namespace sb
