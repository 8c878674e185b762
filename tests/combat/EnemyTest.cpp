#include "actor/HealthComponent.h"
#include "actor/PlayerAnimationController.h"
#include "actor/PlayerAnimationEventsHandler.h"
#include "actor/PuppetController.h"
#include "combat/BulletBase.h"
#include "combat/Enemy.h"
#include "combat/EnemyMovementController.h"
#include "combat/EnemyTargetingController.h"
#include "combat/GunBase.h"
#include "flow/LevelController.h"
#include "flow/LevelManager.h"
#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorController.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/ragdoll/Puppet.h"
#include "player/Player.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace sb {
namespace {

// The fixture enemy (tests/data/enemies/templates/Enemy) stands at the origin facing +z: a
// weightless capsule body, its model turning on a child that also holds the walking and the
// weapon, a one-bone puppet, and an animator whose triggers nothing consumes, so each frame's
// triggers can be read and cleared.
class EnemyTest : public ::testing::Test {
protected:
    static constexpr double Frame = 0.02; // one physics step per frame at time scale 1

    void SetUp() override {
        Entity& p = engine.CreateEntity("Player");
        p.SetActive(false);
        playerHealth = &p.AddComponent<HealthComponent>();
        playerHealth->infinityHealth = true;
        playerHealth->OnHitEvent().Subscribe([this](DamageInfo) { ++playerHits; });
        player = &p.AddComponent<Player>();
        player->healthComponent = playerHealth;
        p.SetActive(true);
        player->GetTransform().SetPosition({0, 0, 10});
        Entity& c = engine.CreateEntity("LevelController");
        c.SetActive(false);
        controller = &c.AddComponent<LevelController>();
        controller->player = player;
        c.SetActive(true);
    }

    // An enemy armed with `weapon` (a template of the fixture folder, or none), tuned by `tune`
    // before it is created.
    Enemy& Spawn(const char* weapon, const std::function<void(Enemy&)>& tune = {}, Vec3 at = {0, 0, 0}) {
        Entity& holder = engine.CreateEntity("Holder");
        holder.SetActive(false);
        Entity& e = Instantiate(engine.GetAssets().Template("templates/Enemy"), at, Quat(1, 0, 0, 0), &holder.GetTransform());
        Enemy& enemy = *e.GetComponent<Enemy>();
        enemy.GetTargetingController()->gunTemplate =
            weapon ? engine.GetAssets().Template(weapon).GetComponent<WeaponBase>() : nullptr;
        if (tune) tune(enemy);
        holder.SetActive(true);
        return enemy;
    }
    static RigidBody& Body(Enemy& enemy) { return *enemy.GetMovementController()->body.Get(); }
    static Transform& Model(Enemy& enemy) { return *enemy.modelTransform.Get(); }
    static GunBase& Gun(Enemy& enemy) { return *dynamic_cast<GunBase*>(enemy.GetTargetingController()->Gun()); }

    // Steps `frames` frames and returns what each set on `enemy`'s animator, one character per
    // frame: R run, S stop, A attack, '.' nothing (several in one frame come in brackets).
    std::string Run(Enemy& enemy, int frames, double dt = Frame) {
        Animator& animator = *enemy.GetAnimationController()->animation.Get();
        std::string log;
        for (int i = 0; i < frames; ++i) {
            engine.Step(dt);
            std::string set;
            for (auto [trigger, letter] : {std::pair{PlayerAnimationController::RunTrigger, 'R'},
                                           std::pair{PlayerAnimationController::IdleTrigger, 'S'},
                                           std::pair{PlayerAnimationController::AttackTrigger, 'A'}}) {
                if (!animator.IsTriggerSet(trigger)) continue;
                set += letter;
                animator.ResetTrigger(trigger);
            }
            log += set.empty() ? "." : set.size() == 1 ? set : "(" + set + ")";
        }
        return log;
    }
    // The game's slow motion: the physics step shrinks with the time scale, so steps keep their
    // real-time rate.
    static void SetTimeScale(float scale) {
        Time::SetTimeScale(scale);
        Time::SetPhysicsStep(0.02f * scale);
    }

    Engine engine{Engine::Options{STILLBLADE_TEST_DATA "/enemies", nullptr}};
    // Before the controller, so it hears the controller announce itself.
    LevelManager& levelManager = *LevelManager::Instance();
    Player* player = nullptr;
    HealthComponent* playerHealth = nullptr;
    int playerHits = 0;
    LevelController* controller = nullptr;
};

TEST_F(EnemyTest, SeesThePlayerInsideTheConeAndTheRangesOnly) {
    const struct {
        const char* what;
        Vec3 player;
        float halfFov = 90, track = 100, attack = 100, move = 100;
        bool seen, walks;
        bool noPlayer = false;
    } cases[] = {
        {"exactly at halfFovAngle", {10, 0, 0}, 90, 100, 100, 100, true, true},
        {"exactly at every distance limit", {60, 0, 80}, 90, 100, 100, 100, true, true},
        {"just behind", {10, 0, -0.05f}, 90, 100, 100, 100, false, false},
        {"behind, close by", {0, 0, -1}, 90, 100, 100, 100, false, false},
        {"attack range beyond tracking", {30, 0, 40}, 90, 49, 200, 200, false, false},
        {"beyond the move range", {10, 0, 10}, 90, 100, 100, 5, true, false},
        {"above: 3D distance beyond tracking", {0, 10, 10}, 90, 14, 100, 100, false, false},
        {"above: 3D angle outside the cone", {0, 10, 10}, 44, 100, 100, 100, false, false},
        {"above: seen, and the model pitches", {0, 10, 10}, 46, 15, 100, 100, true, true},
        {"no player in the level scene", {10, 0, 10}, 90, 100, 100, 100, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        player->GetTransform().SetPosition(c.player);
        controller->player = c.noPlayer ? nullptr : player;
        Enemy& enemy = Spawn("templates/Gun", [&](Enemy& e) {
            e.halfFovAngle = c.halfFov;
            e.maxDistanceToTrackPlayer = c.track;
            e.maxDistanceToPlayerForAttack = c.attack;
            e.maxDistanceToPlayerForMove = c.move;
        });
        const Quat start = Model(enemy).Rotation();
        engine.Step(Frame);
        EXPECT_EQ(!math::QuatEquals(Model(enemy).Rotation(), start), c.seen) << "turns towards the player";
        EXPECT_EQ(!Gun(enemy).IsReady(), c.seen) << "attacks";
        EXPECT_EQ(enemy.CanMove(), c.walks);
        if (c.player.y > 0 && c.seen) {
            EXPECT_GT(Model(enemy).Forward().y, 0.01f) << "pitches up";
        }
        for (int f = 0; f < 3; ++f) {
            if (!c.walks) Body(enemy).SetVelocity({1, 0, 1}); // a push
            engine.Step(Frame);
            if (c.walks) EXPECT_GT(Body(enemy).Speed(), 0);
            else EXPECT_EQ(Body(enemy).Velocity(), Vec3(0)) << "held still";
        }
        engine.Destroy(enemy.GetEntity());
        engine.Step(Frame);
    }
}

TEST_F(EnemyTest, WalkingSetsTheRunAndStopTriggersOnceEachWay) {
    Enemy& enemy = Spawn(nullptr, [](Enemy& e) { e.maxDistanceToPlayerForMove = 20; });
    PlayerAnimationEventsHandler& events = *enemy.GetAnimationEventsHandler();
    // The decision of a frame drives the physics steps of the next.
    EXPECT_EQ(Run(enemy, 4), ".R..");
    EXPECT_TRUE(enemy.GetMovementController()->IsMoving());
    // 10 u/s² over fixed 0.02 s steps: 0.2 u/s more per step, towards 3 u/s along the facing.
    const float before = Body(enemy).Speed();
    Run(enemy, 1);
    EXPECT_NEAR(Body(enemy).Speed() - before, 0.2f, 1e-4f);
    EXPECT_NEAR(Body(enemy).Velocity().x, 0, 1e-6f);
    // An attack animation starting while walking sets the run trigger again.
    events.AttackAnimationStart();
    EXPECT_TRUE(enemy.GetAnimationController()->animation->IsTriggerSet(PlayerAnimationController::RunTrigger));
    Run(enemy, 1);

    player->GetTransform().SetPosition({0, 0, 30}); // out of the move range, still seen
    EXPECT_EQ(Run(enemy, 4), ".S..");
    EXPECT_EQ(Body(enemy).Velocity(), Vec3(0));
    events.AttackAnimationStart(); // standing: no relay
    EXPECT_EQ(Run(enemy, 1), ".");

    player->GetTransform().SetPosition({0, 0, 10});
    EXPECT_EQ(Run(enemy, 3), ".R.");
}

TEST_F(EnemyTest, TurningAndSpeedingUpScaleWithTheTimeScale) {
    for (float scale : {1.0f, 0.5f, 0.1f}) {
        SCOPED_TRACE(testing::Message() << "time scale " << scale);
        SetTimeScale(scale);
        player->GetTransform().SetPosition({10, 0, 0});
        // One sees the player at its side and turns; the other has it straight ahead and walks.
        Enemy& turner = Spawn(nullptr, [](Enemy& e) { e.maxDistanceToPlayerForMove = 0; });
        Enemy& walker = Spawn(nullptr, [](Enemy& e) { e.GetMovementController()->speed = 100; }, {10, 0, -20});
        engine.Step(Frame);
        // RotationVelocity 5: a frame of 0.02 s real covers 0.1 × scale of the 90° turn.
        EXPECT_NEAR(math::Angle(Model(turner).Forward(), {0, 0, 1}), 9 * scale, 1e-3f);
        engine.Step(Frame);
        const float before = Body(walker).Speed();
        engine.Step(Frame);
        EXPECT_NEAR(Body(walker).Speed() - before, 0.2f * scale, 1e-4f);
        engine.Destroy(turner.GetEntity());
        engine.Destroy(walker.GetEntity());
        engine.Step(Frame);
    }
}

TEST_F(EnemyTest, TheGunFiresAVolleyPerCooldownOfGameTimeAndOnlyThenSetsTheAttackTrigger) {
    for (float scale : {1.0f, 0.5f}) {
        SCOPED_TRACE(testing::Message() << "time scale " << scale);
        SetTimeScale(scale);
        Enemy& enemy = Spawn("templates/Gun", [](Enemy& e) { e.maxDistanceToPlayerForMove = 0; });
        // Cooldown 1 s of game time: 50 / scale frames of 0.02 s real.
        const int period = static_cast<int>(50 / scale + 0.5f);
        const std::string log = Run(enemy, 2 * period + 5);
        std::vector<size_t> volleys;
        for (size_t i = log.find('A'); i != std::string::npos; i = log.find('A', i + 1)) volleys.push_back(i);
        ASSERT_EQ(volleys.size(), 3u) << log;
        EXPECT_EQ(volleys[0], 0u) << "a new gun fires at once";
        for (size_t v = 1; v < volleys.size(); ++v) EXPECT_NEAR(static_cast<double>(volleys[v] - volleys[v - 1]), period, 1.0);
        EXPECT_EQ(enemy.OwnedBullets().size(), 6u) << "two muzzles, three volleys, all still flying";
        engine.Destroy(enemy.GetEntity());
        engine.Step(Frame);
    }
}

TEST_F(EnemyTest, ADeadEnemyFallsOnceThenNeverActsAgainButStillShowsHits) {
    Enemy& enemy = Spawn(nullptr);
    int deaths = 0;
    enemy.DeathEvent().Subscribe([&](IEnemy* e) { deaths += e == &enemy; });
    EXPECT_EQ(Run(enemy, 5), ".R...");
    Entity& hitEffect = enemy.hitEffect.Effect->GetEntity();
    EXPECT_FALSE(hitEffect.ActiveSelf()) << "kept off until a hit";

    enemy.GetHealthComponent()->Damage({1, 10, {1, 0, 0}});
    EXPECT_EQ(deaths, 1);
    EXPECT_FALSE(enemy.IsAlive());
    EXPECT_FALSE(enemy.InteractiveEffect->ActiveSelf());
    EXPECT_TRUE(hitEffect.ActiveSelf());
    // The step already under way walks once more; then the stop trigger, once.
    EXPECT_EQ(Run(enemy, 4), ".S..");
    // The ragdoll is thrown along the blow plus the way the enemy was walking (+z).
    Puppet& puppet = *enemy.puppetController->puppet.Get();
    EXPECT_TRUE(puppet.IsDead());
    const Vec3 bone = puppet.muscles.front().body->Velocity();
    EXPECT_NEAR(bone.x, 10, 0.5f);
    EXPECT_NEAR(bone.z, 10, 0.5f);

    const Quat facing = Model(enemy).Rotation();
    player->GetTransform().SetPosition({10, 0, 0});
    for (int f = 0; f < 5; ++f) {
        Body(enemy).SetVelocity({2, 0, 2});
        EXPECT_EQ(Run(enemy, 1), ".");
        EXPECT_EQ(Body(enemy).Velocity(), Vec3(0)) << "cleared every step";
    }
    EXPECT_TRUE(math::QuatEquals(Model(enemy).Rotation(), facing)) << "a dead enemy does not turn";

    hitEffect.SetActive(false);
    enemy.GetHealthComponent()->Damage({1, 10, {1, 0, 0}});
    EXPECT_TRUE(hitEffect.ActiveSelf()) << "a hit on the dead still shows";
    EXPECT_EQ(deaths, 1);
}

TEST_F(EnemyTest, DisposeEndsTheBulletsStillInFlightOnly) {
    // A wall in the way of the left muzzle only.
    Entity& wall = engine.CreateEntity("Wall");
    wall.SetActive(false);
    wall.SetLayer(engine.GetProject().NameToLayer("Obstacle"));
    wall.GetTransform().SetPosition({-0.5f, 1.2f, 3});
    wall.AddComponent<BoxCollider>().size = {0.6f, 1, 0.5f};
    wall.SetActive(true);
    Enemy& enemy = Spawn("templates/Gun", [](Enemy& e) { e.maxDistanceToPlayerForMove = 0; });
    // How often each listed bullet reports the end of its current flight.
    auto watch = [&](std::vector<int>& ends) {
        ends.assign(enemy.OwnedBullets().size(), 0);
        for (size_t i = 0; i < ends.size(); ++i)
            enemy.OwnedBullets()[i]->OnDestroyed().Subscribe([&ends, i](IBullet*) { ++ends[i]; });
    };
    EXPECT_EQ(Run(enemy, 1), "A");
    std::vector<int> first;
    watch(first);
    IBullet* right = enemy.OwnedBullets()[1].Get();
    Run(enemy, 20); // 0.4 s at 10 u/s: the left one has met the wall, the right one flies on
    EXPECT_EQ(first, std::vector<int>({1, 0}));
    ASSERT_EQ(enemy.OwnedBullets().size(), 1u);
    EXPECT_EQ(enemy.OwnedBullets()[0].Get(), right);
    // The next volley, disposed of before its left bullet reaches the wall.
    for (int f = 0; f < 60 && enemy.OwnedBullets().size() < 3; ++f) Run(enemy, 1);
    ASSERT_EQ(enemy.OwnedBullets().size(), 3u);
    std::vector<int> inFlight;
    watch(inFlight);

    enemy.Dispose();
    EXPECT_EQ(inFlight, std::vector<int>({1, 1, 1})) << "each flight ends once";
    EXPECT_EQ(first, std::vector<int>({1, 1}));
    EXPECT_TRUE(enemy.OwnedBullets().empty());
}

TEST_F(EnemyTest, ASwordsmanStrikesAgainOnceItsAttackAnimationHasEnded) {
    // The swing clip reports its start at 0.05 s and its end at 0.3 s of 0.4 s (15 frames); run
    // and stop triggers leave any state at once, as in the game's character animator.
    const struct {
        const char* what;
        float move;
        int minGap; // frames between strikes, at least
    } cases[] = {
        {"standing: re-armed by the clip's end event", 0, 15},
        // One swing, one strike: the cut clip does not re-arm the blade before the swing's time.
        {"walking: the run trigger of the attack-start relay cuts the swing short", 100, 15},
    };
    player->GetTransform().SetPosition({0, 0, 1});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        playerHits = 0;
        Enemy& enemy = Spawn("templates/Blade", [&](Enemy& e) {
            e.maxDistanceToPlayerForMove = c.move;
            e.GetAnimationController()->animation->controller = &engine.GetAssets().Data<AnimatorController>("data/SwingAnimator");
        });
        std::vector<int> strikes;
        for (int f = 0; f < 40; ++f) {
            const int before = playerHits;
            engine.Step(Frame);
            if (playerHits > before) strikes.push_back(f);
        }
        ASSERT_GE(strikes.size(), 2u) << "the blade does not stay latched";
        EXPECT_EQ(strikes[0], 0);
        for (size_t i = 1; i < strikes.size(); ++i) EXPECT_GE(strikes[i] - strikes[i - 1], c.minGap);
        engine.Destroy(enemy.GetEntity());
        engine.Step(Frame);
    }
}

} // namespace
} // namespace sb
