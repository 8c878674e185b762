#include "actor/HealthComponent.h"
#include "actor/IEnemy.h"
#include "core/EventKeys.h"
#include "core/EventsManager.h"
#include "flow/Level.h"
#include "flow/LevelController.h"
#include "flow/LevelDatas.h"
#include "flow/LevelManager.h"
#include "flow/Portal.h"
#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "player/Player.h"
#include "player/PlayerMovementController.h"
#include "presentation/TimeController.h"

#include <gtest/gtest.h>

namespace sb {

// The smallest enemy a level can count: its health is what dies.
class DummyEnemy final : public Component, public IEnemy {
public:
    Ref<HealthComponent> health;
    // A count rather than a flag, so a second Dispose on the same enemy would show.
    int disposed = 0;
    Event<IEnemy*> deathEvent;
    void Reflect(Fields& f) override { f("health", health); }
    // An enemy whose health reference is unset counts as dead, whereas DamagedObject dereferences
    // it unchecked and needs it set.
    bool IsAlive() const override { return health && health->IsAlive(); }
    // The return type is qualified because the method's own name hides the type inside the class.
    sb::Transform& Transform() const override { return GetTransform(); }
    Event<IEnemy*>& DeathEvent() override { return deathEvent; }
    IDamagedObject& DamagedObject() override { return *health; }
    void Dispose() override { ++disposed; }
};
SB_REGISTER_COMPONENT(DummyEnemy);

namespace {

// Keeps the keys in order of arrival and drops the arguments. Each key is copied into a string,
// since the view need not outlive the call.
struct KeyLog final : IEventHandler {
    std::vector<std::string> keys;
    void OnEvent(std::string_view key, std::span<const std::any>) override { keys.emplace_back(key); }
};

class Levels : public ::testing::Test {
protected:
    // The log subscribes before anything is built, so no early event is missed. Both entities stay
    // inactive while their components are added and references set, and become active only once
    // fully wired.
    void SetUp() override {
        for (const char* k : {EventKeys::GameLevelStarted, EventKeys::GameEnemyDown}) EventsManager::Instance().Subscribe(k, log);
        Entity& p = engine.CreateEntity("Player");
        p.SetActive(false);
        p.SetLayer(engine.GetProject().NameToLayer("Character"));
        body = &p.AddComponent<RigidBody>();
        body->SetKinematic(true); // at rest from the start: the battle begins at once
        p.AddComponent<CapsuleCollider>();
        auto& movement = p.AddComponent<PlayerMovementController>();
        movement.body = Ref<RigidBody>(body);
        player = &p.AddComponent<Player>();
        player->movementController = Ref<PlayerMovementController>(movement);
        p.SetActive(true);
        Entity& c = engine.CreateEntity("LevelController");
        c.SetActive(false);
        controller = &c.AddComponent<LevelController>();
        controller->player = Ref<Player>(player);
        controller->levels = Ref<LevelDatas>(engine.GetAssets().Data<LevelDatas>("data/Levels"));
        controller->spawnLevelRoot = Ref<Transform>(engine.CreateEntity("Root").GetTransform());
        c.SetActive(true);
    }
    // The event manager holds on to the log, which is a member of this fixture, so it has to be
    // unsubscribed before the fixture is destroyed.
    void TearDown() override {
        for (const char* k : {EventKeys::GameLevelStarted, EventKeys::GameEnemyDown}) EventsManager::Instance().Unsubscribe(k, log);
    }
    // Needs a level already created: the cast result is dereferenced without a check.
    Level& Current() { return *dynamic_cast<Level*>(controller->CurrentLevel()); }
    void KillAll() {
        for (auto& e : Current().Enemies()) e->DamagedObject().Damage(DamageInfo{1, 0, {0, 0, 1}});
    }

    // Declared first, so it is built before the other members and destroyed after them. The raw
    // pointers below refer to components that live in it.
    Engine engine{Engine::Options{STILLBLADE_TEST_DATA "/levels", nullptr}};
    KeyLog log;
    RigidBody* body = nullptr;
    Player* player = nullptr;
    LevelController* controller = nullptr;
};

// The list holds three levels, so count 3 wraps to index 0 (LevelA) and count 4 to index 1
// (LevelB).
TEST_F(Levels, TheCountPicksLevelsRoundTheList) {
    const char* expected[] = {"LevelA", "LevelB", "LevelC", "LevelA", "LevelB"};
    for (int count = 0; count < 5; ++count) {
        ASSERT_TRUE(controller->CreateLevel(count));
        EXPECT_EQ(Current().GetEntity().Name(), expected[count]) << count;
        engine.Destroy(Current().GetEntity());
        engine.Step();
    }
    EXPECT_FALSE(controller->CreateLevel(-1)) << "a negative count picks nothing";
}

TEST_F(Levels, APlayerAlreadyAtRestStartsTheBattleInsideCreateLevel) {
    controller->CreateLevel(0);
    EXPECT_EQ(std::count(log.keys.begin(), log.keys.end(), EventKeys::GameLevelStarted), 1);
    EXPECT_TRUE(math::VecEquals(player->GetTransform().Position(), {0, 1, 0})) << "placed at the spawn point";
    EXPECT_EQ(controller->AliveEnemiesCount(), 2);
}

// A dynamic player at rest when its level is built has the drop-in push still to come: the battle
// waits for it to land instead of holding it at the spawn height.
TEST_F(Levels, APlayerAtRestWithItsPushToComeStartsTheBattleOnceLanded) {
    Entity& floor = engine.CreateEntity("Floor");
    floor.SetActive(false);
    floor.GetTransform().SetPosition({0, -3, 0}); // top at -1: the centred capsule rests at 0
    floor.AddComponent<BoxCollider>().size = {40, 4, 40};
    floor.SetActive(true);
    body->SetKinematic(false);
    controller->CreateLevel(0);
    // Checked before any step: the start must not have been announced within CreateLevel, unlike
    // with the kinematic body.
    EXPECT_EQ(std::count(log.keys.begin(), log.keys.end(), EventKeys::GameLevelStarted), 0);
    // Stops at the first logged key, or gives up after 300 steps of 1/60 s, which is five seconds.
    for (int f = 0; f < 300 && log.keys.empty(); ++f) engine.Step(1.0 / 60);
    EXPECT_EQ(std::count(log.keys.begin(), log.keys.end(), EventKeys::GameLevelStarted), 1);
    EXPECT_NEAR(player->GetTransform().Position().y, 0, 0.05) << "standing on the floor, not at the spawn height";
}

// The drop-in push is the level's data: one physics step of its downward acceleration.
TEST_F(Levels, TheDropInPushIsTheLevelsAuthoredAcceleration) {
    body->SetKinematic(false);
    engine.Step(1.0 / 60); // the body settles into the world before the pushes are compared
    const float step = engine.GetProject().physicsStep;
    float withoutPush = 0;
    // Zero has to come first: that pass records what the body gains without a push, and the later
    // passes subtract it.
    for (const float acceleration : {0.0f, 1000.0f, 5000.0f}) {
        body->SetVelocity({0, 0, 0});
        Entity& e = engine.CreateEntity("Level");
        Level& level = e.AddComponent<Level>();
        level.dropInAcceleration = acceleration;
        level.ApplyPlayer(*player);
        // Read after ApplyPlayer, so only what the physics step adds is measured, not a velocity
        // set directly by the call.
        const float before = body->Velocity().y;
        engine.Step(step);
        const float gained = body->Velocity().y - before;
        if (acceleration == 0) withoutPush = gained;
        // The tolerance grows with the push. With a step of 0.02 s, 5000 would mean a change of
        // -100 and a tolerance of about 0.1.
        EXPECT_NEAR(gained - withoutPush, -acceleration * step, 1e-3f * (1 + acceleration * step)) << acceleration;
        engine.Destroy(e);
    }
    EXPECT_EQ(Level().dropInAcceleration, 5000.0f) << "the default is what the built-in levels use";
}

TEST_F(Levels, TheLastKillIsAnnouncedThenTheNearestExitOpensAndWinsOnce) {
    controller->CreateLevel(0);
    int wins = 0;
    controller->OnWinTheGame.Subscribe([&] { ++wins; });
    player->GetTransform().SetPosition({0, 0, 0}); // exits at 5, 3 and 3: the first of the nearest
    // Drops the level start logged by CreateLevel, so the comparison below sees only what the
    // kills cause.
    log.keys.clear();
    // Writes into the same log as the event keys, so one list shows that this callback comes after
    // both enemy announcements.
    Current().OnAllEnemiesDie().Subscribe([&] { log.keys.push_back("all dead"); });
    KillAll();
    EXPECT_EQ(log.keys, (std::vector<std::string>{EventKeys::GameEnemyDown, EventKeys::GameEnemyDown, "all dead"}));
    ASSERT_NE(Current().CurrentPortal(), nullptr);
    EXPECT_EQ(Current().CurrentPortal()->GetTransform().Parent()->GetEntity().Name(), "NearA");
    EXPECT_TRUE(Current().TimeController()->IsMainTaskCompleted());

    // Moving far away between visits, with steps at both places, makes the second visit a fresh
    // entry instead of one long overlap.
    for (int visit = 0; visit < 2; ++visit) {
        player->GetTransform().SetPosition(Current().CurrentPortal()->GetTransform().Position());
        for (int f = 0; f < 5; ++f) engine.Step(0.02);
        player->GetTransform().SetPosition({0, 0, -20});
        for (int f = 0; f < 5; ++f) engine.Step(0.02);
    }
    EXPECT_EQ(wins, 1) << "a portal entered twice wins once";
}

TEST_F(Levels, AColliderWhoseOwnEntityIsNotThePlayerOpensNoExit) {
    controller->CreateLevel(0);
    int wins = 0;
    controller->OnWinTheGame.Subscribe([&] { ++wins; });
    KillAll();
    // The real player is kept far from the exit, so a win could only come from the part placed
    // there below.
    player->GetTransform().SetPosition({0, 0, -20});
    Entity& holder = engine.CreateEntity("Holder");
    holder.AddComponent<Player>();
    Entity& part = engine.CreateEntity("Part");
    part.SetActive(false);
    // The part has the body and collider but its parent has the Player, so a portal that searched
    // up the hierarchy would wrongly count a win.
    part.GetTransform().SetParent(&holder.GetTransform());
    part.AddComponent<RigidBody>().SetKinematic(true);
    part.AddComponent<SphereCollider>();
    part.SetActive(true);
    part.GetTransform().SetPosition(Current().CurrentPortal()->GetTransform().Position());
    for (int f = 0; f < 10; ++f) engine.Step(0.02);
    EXPECT_EQ(wins, 0);
}

TEST_F(Levels, TheLevelManagerKnowsTheControllerThatAnnouncedItselfLast) {
    LevelManager* manager = LevelManager::Instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->CurrentLevelController(), nullptr) << "the fixture's controller came before the manager";
    Entity& e = engine.CreateEntity("Another");
    auto& second = e.AddComponent<LevelController>();
    EXPECT_EQ(manager->CurrentLevelController(), &second);
    // The fixture's first controller still exists here, so the null below also shows that the
    // manager does not fall back to an earlier one.
    engine.Destroy(e);
    engine.Step();
    EXPECT_EQ(manager->CurrentLevelController(), nullptr) << "a controller gone with its scene reads as none";
}

TEST_F(Levels, DisposeReachesEveryEnemy) {
    controller->CreateLevel(0);
    // The level outlives this call: its enemies and damageable objects are still read from it
    // below.
    controller->Dispose();
    for (auto& e : Current().Enemies()) EXPECT_EQ(dynamic_cast<DummyEnemy*>(e.Get())->disposed, 1);
    EXPECT_EQ(controller->DamagedObjects().size(), 2u) << "the level's damageable objects, for blasts";
}

} // namespace
} // namespace sb
