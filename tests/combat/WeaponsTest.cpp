#include "actor/HealthComponent.h"
#include "actor/PlayerAnimationEventsHandler.h"
#include "combat/BlowObject.h"
#include "combat/BlowingBullet.h"
#include "combat/Bomb.h"
#include "combat/BulletBase.h"
#include "combat/BulletPool.h"
#include "combat/CatanaWeapon.h"
#include "combat/GunBase.h"
#include "flow/Level.h"
#include "flow/LevelController.h"
#include "flow/LevelDatas.h"
#include "flow/LevelManager.h"
#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "player/Player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sb {
namespace {

// Exposes the authored radius so a blast can be built in code.
struct TestBlast : BlowObject {
    using BlowObject::radius;
};

class WeaponsTest : public ::testing::Test {
protected:
    // Something to shoot at: a static box of side 1 on `layer`, with health when asked.
    HealthComponent* Target(const char* layer, Vec3 position, bool withHealth = true, int startHealth = 100,
                            Transform* parent = nullptr) {
        Entity& e = engine.CreateEntity(std::string("Target-") + layer);
        e.SetActive(false);
        e.GetTransform().SetParent(parent, false);
        e.SetLayer(engine.GetProject().NameToLayer(layer));
        e.GetTransform().SetPosition(position);
        auto& box = e.AddComponent<BoxCollider>();
        HealthComponent* health = nullptr;
        if (withHealth) {
            health = &e.AddComponent<HealthComponent>();
            health->startHealth = startHealth;
            health->mainCollider = &box;
            Watch(*health);
        }
        e.SetActive(true);
        return health;
    }
    void Watch(HealthComponent& health) {
        health.OnHitEvent().Subscribe([this, h = &health](DamageInfo i) { hits.push_back({h, i}); });
    }
    // The level scene's controller, which the level manager takes as current when it announces
    // itself; `player` is the scene's player, if any.
    LevelController& Controller(Player* player = nullptr) {
        Entity& c = engine.CreateEntity("LevelController");
        c.SetActive(false);
        auto& controller = c.AddComponent<LevelController>();
        controller.player = player;
        controller.levels = levels.get();
        c.SetActive(true);
        return controller;
    }
    // A player stand-in: a Player holding the health of a target at `position`.
    Player& PlayerAt(Vec3 position) {
        HealthComponent* health = Target("Character", position);
        Player& player = health->GetEntity().AddComponent<Player>();
        player.healthComponent = health;
        return player;
    }
    // Creates, through a level controller, a level whose template holds what `fill` puts under
    // its root: the copies are the level's damageable objects that blasts search.
    Entity& CreateLevel(const std::function<void(Transform& root)>& fill) {
        // Active itself, so its copy is, but under an inactive holder, so it never runs.
        Entity& holder = engine.CreateEntity("Templates");
        holder.SetActive(false);
        Entity& templ = engine.CreateEntity("BlastLevel");
        templ.GetTransform().SetParent(&holder.GetTransform(), false);
        templ.AddComponent<Level>();
        fill(templ.GetTransform());
        levels->availableLevels.emplace_back(templ);
        LevelController& controller = Controller();
        EXPECT_EQ(levelManager.CurrentLevelController(), &controller);
        EXPECT_TRUE(controller.CreateLevel(0));
        return dynamic_cast<Level*>(controller.CurrentLevel())->GetEntity();
    }
    int HitsOn(const HealthComponent* h) const {
        int n = 0;
        for (auto& hit : hits) n += hit.victim == h;
        return n;
    }
    const BulletBase& Template(const char* path) {
        return *engine.GetAssets().Template(path).GetComponent<BulletBase>();
    }
    // A gun at `position` facing +z with `muzzles` muzzles side by side.
    GunBase& Gun(const char* bullet, float cooldown, int muzzles, Vec3 position = {0, 0, 0}) {
        Entity& e = engine.CreateEntity("Gun");
        e.GetTransform().SetPosition(position);
        auto& gun = e.AddComponent<GunBase>();
        gun.bulletTemplate = const_cast<BulletBase*>(&Template(bullet));
        gun.cooldownTime = cooldown;
        for (int i = 0; i < muzzles; ++i) {
            Entity& m = engine.CreateEntity("Muzzle");
            m.GetTransform().SetParent(&e.GetTransform(), false);
            m.GetTransform().SetLocalPosition({static_cast<float>(i) * 0.5f, 0, 0});
            gun.spawnBulletPositions.push_back(&m.GetTransform());
        }
        return gun;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step();
    }

    Engine engine{Engine::Options{STILLBLADE_ASSETS_DIR, nullptr}};
    // Before any controller, so it hears each one announce itself.
    LevelManager& levelManager = *LevelManager::Instance();
    std::unique_ptr<LevelDatas> levels = std::make_unique<LevelDatas>();
    struct Hit {
        const HealthComponent* victim;
        DamageInfo info;
    };
    std::vector<Hit> hits;
    BulletList bullets;
};

TEST_F(WeaponsTest, GunFiresAVolleyAtOnceThenCoolsDownInGameTime) {
    const struct {
        float cooldown;
        int muzzles;
        float timeScale;
    } cases[] = {{2, 3, 1}, {2, 3, 0.1f}, {0.5f, 1, 0.5f}, {1, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "cooldown " << c.cooldown << " muzzles " << c.muzzles << " scale " << c.timeScale);
        Time::SetTimeScale(c.timeScale);
        GunBase& gun = Gun("templates/Bullet", c.cooldown, c.muzzles);
        ASSERT_TRUE(gun.Fire(bullets)); // a new gun is ready at once
        ASSERT_TRUE(bullets.has_value());
        EXPECT_EQ(bullets->size(), static_cast<size_t>(c.muzzles));
        // The pause lasts cooldown / timeScale in real time.
        const int realFrames = static_cast<int>(std::lround(c.cooldown / c.timeScale * 60));
        Frames(realFrames - 2);
        EXPECT_FALSE(gun.Fire(bullets));
        ASSERT_TRUE(bullets.has_value());
        EXPECT_TRUE(bullets->empty());
        Frames(3);
        EXPECT_TRUE(gun.Fire(bullets));
        EXPECT_EQ(bullets->size(), static_cast<size_t>(c.muzzles));
        engine.Destroy(gun.GetEntity());
    }
}

TEST_F(WeaponsTest, BulletsHurtOnDamagedLayersAndStopOnDestroyingLayers) {
    // The plain bullet hurts living bodies ("Character") and stops on the ground ("Default"),
    // "Obstacle" and "DamageObstacle"; bones and strike zones ("Ragdoll") it passes through.
    const struct {
        const char* layer;
        bool withHealth;
        bool alsoDestroying; // the layer is put in both lists
        bool hurt;
        bool stopped;
    } cases[] = {
        {"Character", true, false, true, true},
        {"Ragdoll", true, false, false, false},
        {"Character", false, false, false, false}, // nothing to hurt: flies on
        {"Character", true, true, true, true},     // both lists: counts as damaged
        {"Obstacle", true, false, false, true},
        {"DamageObstacle", true, false, false, true},
        {"Default", true, false, false, true}, // the ground: a shot aimed low ends there
        {"IgnoreRays", true, false, false, false},
    };
    int x = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.layer << " health " << c.withHealth << " both " << c.alsoDestroying);
        const Vec3 at{static_cast<float>(x += 10), 0, 0};
        HealthComponent* health = Target(c.layer, at, c.withHealth);
        BulletBase& bullet = BulletPool::Instance().Spawn(Template("templates/Bullet"), at - Vec3(0, 0, 0.2f), Quat(1, 0, 0, 0));
        bullet.speed = 0;
        if (c.alsoDestroying) bullet.destroyingLayers.value |= 1u << engine.GetProject().NameToLayer(c.layer);
        int destroyed = 0;
        bullet.OnDestroyed().Subscribe([&](IBullet* b) { destroyed += b == &bullet; });
        Frames(4);
        EXPECT_EQ(health ? HitsOn(health) : 0, c.hurt ? 1 : 0);
        EXPECT_EQ(destroyed, c.stopped ? 1 : 0);
        EXPECT_EQ(bullet.InFlight(), !c.stopped);
        if (c.hurt) {
            EXPECT_EQ(hits.back().info.Direction, Vec3(0, 0, 1));
        }
        if (!c.stopped) bullet.Dispose();
    }
}

TEST_F(WeaponsTest, ABulletKnowsNoShooterAndHurtsItsOwnGunnerToo) {
    HealthComponent* shooter = Target("Character", {0, 0, 0});
    GunBase& gun = Gun("templates/Bullet", 1, 1);
    gun.GetTransform().SetParent(&shooter->GetTransform(), false);
    ASSERT_TRUE(gun.Fire(bullets));
    Frames(4);
    EXPECT_EQ(HitsOn(shooter), 1);
}

TEST_F(WeaponsTest, BlastForceFallsOffWithDistanceAndDirectionIsTheRawOffset) {
    const struct {
        float radius;
        float distance;
        bool hit;
        float force;
    } cases[] = {
        {4, 0, true, 10},    // centre: full force, zero direction
        {4, 1, true, 7.5f},
        {4, 2, true, 5},
        {4, 4, true, 0},     // rim: hit with no force
        {4, 4.5f, false, 0},
        {0, 0, true, 10},    // zero radius reaches only the centre, without a NaN
        {0, 0.5f, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius << " distance " << c.distance);
        hits.clear();
        Entity& e = engine.CreateEntity("Blast");
        e.GetTransform().SetPosition({0, 1, 0});
        auto& blast = e.AddComponent<TestBlast>();
        blast.radius = c.radius;
        HealthComponent* victim = Target("Character", {0, 1, c.distance});
        const BlowObject::Victims victims{Ref<IDamagedObject>(victim)};
        blast.SetVictims(&victims);
        blast.BlowUp({3, 10, {9, 9, 9}});
        ASSERT_EQ(hits.size(), c.hit ? 1u : 0u);
        if (!c.hit) continue;
        EXPECT_EQ(hits[0].info.Damage, 3);
        EXPECT_FLOAT_EQ(hits[0].info.Force, c.force);
        EXPECT_EQ(hits[0].info.Direction, Vec3(0, 0, c.distance));
    }
}

TEST_F(WeaponsTest, ChainedBombsOfTheLevelEachGoOffOnce) {
    // Radius 4, three units apart: each bomb's blast reaches its neighbours. Blasts search the
    // damageable objects the current level controller collected.
    Entity& level = CreateLevel([&](Transform& root) {
        for (int i = 0; i < 3; ++i)
            Instantiate(engine.GetAssets().Template("templates/Bomb"), Vec3(3.0f * static_cast<float>(i), 0, 0), Quat(1, 0, 0, 0), &root);
    });
    std::vector<Bomb*> bombs;
    level.GetComponentsInChildren<Bomb>(bombs, false);
    ASSERT_EQ(bombs.size(), 3u);
    ASSERT_EQ(levelManager.CurrentLevelController()->DamagedObjects().size(), 3u);
    std::vector<int> deaths(3, 0);
    for (size_t i = 0; i < bombs.size(); ++i)
        bombs[i]->healthComponent->OnDeathEvent().Subscribe([&deaths, i](DamageInfo) { ++deaths[i]; });
    bombs[0]->healthComponent->Damage({1, 0, {}});
    EXPECT_EQ(deaths, std::vector<int>({1, 1, 1}));
    for (Bomb* b : bombs) EXPECT_FALSE(b->GetEntity().ActiveSelf());
}

// A bomb rolled into a wall or a hazard goes off, once; the ground (or anything else) it only
// bumps. Nothing hurt it: the contact alone sets it off.
TEST_F(WeaponsTest, ABombGoesOffWhenItBumpsIntoAWallOrAHazard) {
    const struct {
        const char* layer;
        bool goesOff;
    } cases[] = {{"Obstacle", true}, {"DamageObstacle", true}, {"Default", false}};
    float x = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layer);
        x += 20;
        levels->availableLevels.clear(); // the level created is the list's first
        Entity& level = CreateLevel([&](Transform& root) {
            Instantiate(engine.GetAssets().Template("templates/Bomb"), Vec3(x, 1, 0), Quat(1, 0, 0, 0), &root);
            Target("Character", {x + 2, 1, 3}, true, 100, &root); // a bystander beside the wall
        });
        Bomb* bomb = level.GetComponentInChildren<Bomb>();
        ASSERT_NE(bomb, nullptr);
        std::vector<HealthComponent*> healths;
        level.GetComponentsInChildren<HealthComponent>(healths, false);
        HealthComponent* bystander = healths[0] == bomb->healthComponent.Get() ? healths[1] : healths[0];
        Watch(*bystander);
        Entity& wall = engine.CreateEntity("Wall");
        wall.SetActive(false);
        wall.SetLayer(engine.GetProject().NameToLayer(c.layer));
        wall.GetTransform().SetPosition({x, 1, 3});
        wall.AddComponent<BoxCollider>().size = {3, 10, 1};
        wall.SetActive(true);
        Frames(1);
        bomb->GetEntity().GetComponent<RigidBody>()->SetVelocity({0, 0, 8});
        Frames(40); // 2.5 units to the wall at 8 u/s: about a third of a second
        EXPECT_EQ(!bomb->GetEntity().ActiveSelf(), c.goesOff);
        EXPECT_EQ(HitsOn(bystander), c.goesOff ? 1 : 0) << "once: its own blast kills it, which must not set it off again";
    }
}

// An exploding bullet ends where it first meets a wall, the ground, a hazard or a living body,
// and blows up there: whoever stands within reach is hurt, a body it hit takes the shot as well.
TEST_F(WeaponsTest, AnExplodingBulletEndsOnContactAndBlowsUpThere) {
    const struct {
        const char* layer;
        int targetHits; // the shot, then the blast
    } cases[] = {{"Obstacle", 1}, {"DamageObstacle", 1}, {"Default", 1}, {"Character", 2}};
    const BulletBase& tmpl = Template("templates/BlowingBullet");
    float x = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layer);
        x += 20;
        levels->availableLevels.clear(); // the level created is the list's first
        Entity& level = CreateLevel([&](Transform& root) {
            Target(c.layer, {x, 0, 3}, true, 100, &root);
            Target("Character", {x + 1.5f, 0, 3}, true, 100, &root); // beside it, out of the line of fire
        });
        std::vector<HealthComponent*> healths;
        level.GetComponentsInChildren<HealthComponent>(healths, false);
        ASSERT_EQ(healths.size(), 2u);
        for (HealthComponent* h : healths) Watch(*h);
        BulletBase& bullet = BulletPool::Instance().Spawn(tmpl, {x, 0, 0}, Quat(1, 0, 0, 0));
        int ends = 0;
        bullet.OnDestroyed().Subscribe([&](IBullet*) { ++ends; });
        Frames(40); // 2.3 units to the target at 8 u/s
        EXPECT_FALSE(bullet.InFlight());
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(HitsOn(healths[0]), c.targetHits);
        EXPECT_EQ(HitsOn(healths[1]), 1) << "the blast reaches the bystander";
        EXPECT_LT(bullet.GetTransform().Position().z, 3.0f) << "it ended at the target, not past it";
    }
}

TEST_F(WeaponsTest, ABlastWithoutALevelOnlyPlaysItsEffect) {
    HealthComponent* bystander = Target("Character", {0, 0, 1});
    Entity& e = engine.CreateEntity("Blast");
    auto& blast = e.AddComponent<TestBlast>();
    blast.radius = 4;
    blast.BlowUp({1, 10, {}}); // no level controller yet
    Controller();              // a controller with no level created: nothing collected
    blast.BlowUp({1, 10, {}});
    EXPECT_EQ(HitsOn(bystander), 0);
}

TEST_F(WeaponsTest, BladeStrikesOncePerAttackAndIsReadyAfterTheAttackEnds) {
    for (bool initialized : {true, false}) {
        SCOPED_TRACE(initialized ? "initialised" : "never initialised");
        hits.clear();
        HealthComponent* player = PlayerAt({0, 0, 0}).GetHealthComponent();
        Controller(player->GetEntity().GetComponent<Player>());
        Entity& enemy = engine.CreateEntity("Enemy");
        auto& events = enemy.AddComponent<PlayerAnimationEventsHandler>();
        auto& blade = enemy.AddComponent<CatanaWeapon>();
        blade.damageInfo = {1, 5, {0, 0, -1}};
        if (initialized) blade.Initialize(events);
        for (int attack = 0; attack < 3; ++attack) {
            const bool ready = initialized || attack == 0;
            EXPECT_EQ(blade.Fire(bullets), ready);
            EXPECT_FALSE(bullets.has_value());
            EXPECT_FALSE(blade.Fire(bullets)); // still swinging
            events.AttackAnimationEnded();
        }
        EXPECT_EQ(HitsOn(player), initialized ? 3 : 1);
        EXPECT_EQ(hits[0].info, blade.damageInfo);
    }
}

TEST_F(WeaponsTest, BladeWithoutAPlayerDoesNotLatch) {
    Entity& enemy = engine.CreateEntity("Enemy");
    auto& blade = enemy.AddComponent<CatanaWeapon>();
    EXPECT_FALSE(blade.Fire(bullets)) << "no level controller";
    Controller(); // a level scene without a player
    EXPECT_FALSE(blade.Fire(bullets)) << "no player";
    EXPECT_FALSE(blade.IsAttack());
    // The player is looked up at each strike: one that arrives later is struck.
    HealthComponent* player = PlayerAt({0, 0, 0}).GetHealthComponent();
    Controller(player->GetEntity().GetComponent<Player>());
    EXPECT_TRUE(blade.Fire(bullets));
    EXPECT_EQ(HitsOn(player), 1);
}

TEST_F(WeaponsTest, ExplodingBulletReportsItsEndBeforeTheBlastAndExplodesOnlyOnce) {
    Entity& level = CreateLevel([&](Transform& root) { Target("Default", {0, 0, 1}, true, 100, &root); });
    HealthComponent* victim = level.GetComponentInChildren<HealthComponent>();
    ASSERT_NE(victim, nullptr);
    BulletBase& bullet = BulletPool::Instance().Spawn(Template("templates/BlowingBullet"), {0, 0, 0}, Quat(1, 0, 0, 0));
    std::string order;
    bullet.OnDestroyed().Subscribe([&](IBullet*) { order += "destroyed "; });
    victim->OnHitEvent().Subscribe([&](DamageInfo) { order += "blast "; });
    bullet.Dispose(); // the shooter's dispose: explodes where it is
    bullet.Dispose();
    EXPECT_EQ(order, "destroyed blast ");
}

TEST_F(WeaponsTest, SteadyFiringReusesPooledBullets) {
    // A wall ahead stops every bullet.
    Entity& wall = engine.CreateEntity("Wall");
    wall.SetActive(false);
    wall.SetLayer(engine.GetProject().NameToLayer("Obstacle"));
    wall.GetTransform().SetPosition({0, 0, 3});
    wall.AddComponent<BoxCollider>().size = {10, 2, 1};
    wall.SetActive(true);
    const BulletBase& tmpl = Template("templates/Bullet");
    GunBase& gun = Gun("templates/Bullet", 0.1f, 3);
    auto fireFor = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            gun.Fire(bullets);
            engine.Step();
        }
    };
    fireFor(120);
    const size_t warm = BulletPool::Instance().CreatedCount(tmpl);
    EXPECT_GT(warm, 0u);
    EXPECT_LE(warm, 12u); // a few volleys in the air at most
    fireFor(600);
    EXPECT_EQ(BulletPool::Instance().CreatedCount(tmpl), warm);
}

} // namespace
} // namespace sb
