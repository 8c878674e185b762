/*
 * Checks the shipped assets folder against the running engine. Each test builds its own Engine
 * over that folder, so the tests share nothing but the folder's path and two small helpers. They
 * load the files and gather the problems found, follow a manager across a scene's unloading, let
 * enemies built from their templates attack a player for a while, and compare values in the raw
 * JSON with those a freshly made object reports about itself.
 */
#include "actor/HealthComponent.h"
#include "combat/BulletBase.h"
#include "combat/CatanaWeapon.h"
#include "combat/Enemy.h"
#include "combat/EnemyTargetingController.h"
#include "combat/GunBase.h"
#include "flow/LevelController.h"
#include "flow/LevelManager.h"
#include "flow/LoadingController.h"
#include "platform/Assets.h"
#include "platform/DataAsset.h"
#include "platform/Engine.h"
#include "platform/LoadError.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "player/Player.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace sb {
namespace {

const std::filesystem::path Assets = STILLBLADE_ASSETS_DIR;

// The asset key of a file: its path below the assets folder, without extension and with forward
// slashes on every platform, so the prefix tests on keys hold on Windows too.
// Assets/templates/Gunner.json becomes "templates/Gunner".
std::string KeyOf(const std::filesystem::path& file) {
    auto rel = file.lexically_relative(Assets).replace_extension("");
    return rel.generic_string();
}

// Every file the game ships loads without a problem: each scene of the build list, every data
// asset and every template.
TEST(BuiltInAssets, EverySceneDataAssetAndTemplateLoads) {
    Engine engine(Engine::Options{Assets, nullptr});
    std::vector<std::string> problems;
    // Gathers the problems of a failed load instead of letting the exception end the test, so one
    // run reports the broken files together. Only LoadError is caught; another exception still
    // fails the test at once.
    auto attempt = [&](auto&& load) {
        try {
            load();
        } catch (const LoadError& e) {
            for (auto& p : e.Problems()) problems.push_back(p);
        }
    };
    for (int i = 0; i < engine.Scenes().BuildCount(); ++i) attempt([&] { engine.Scenes().LoadScene(i); });
    for (auto& entry : std::filesystem::recursive_directory_iterator(Assets)) {
        if (entry.path().extension() != ".json") continue;
        const std::string key = KeyOf(entry.path());
        // rfind with position 0 can match only at the start, so this is a prefix test. JSON files
        // under other folders are passed over here; scenes are loaded above by their build index.
        if (key.rfind("data/", 0) == 0) attempt([&] { engine.GetAssets().Data(key); });
        else if (key.rfind("templates/", 0) == 0 || key.rfind("resources/", 0) == 0)
            attempt([&] { engine.GetAssets().Template(key); });
    }
    for (auto& p : problems) ADD_FAILURE() << p;
}

TEST(BuiltInAssets, ThePersistentSceneHoldsTheManagersAndTheyOutliveOtherScenes) {
    Engine engine(Engine::Options{Assets, nullptr});
    engine.Scenes().LoadScene(0);
    engine.Step();
    LoadingController* loading = LoadingController::Instance();
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->GetEntity().GetScene(), &engine.PersistentScene());
    Scene& menu = engine.Scenes().LoadScene(1);
    // The menu comes and goes while the manager's address is kept in loading; finding the same
    // address afterwards shows that it was neither destroyed nor replaced.
    engine.Scenes().UnloadSceneAsync(menu);
    engine.Step();
    EXPECT_EQ(LoadingController::Instance(), loading);
}

// Each enemy template, dropped in front of a player, builds an enemy with its weapon mounted on
// it and bound to it: guns whose muzzles clear the shooter's own capsule and hurt the player,
// a blade that strikes again after each swing of the real attack animation.
TEST(BuiltInAssets, EveryEnemyTemplateBuildsAnArmedEnemyThatHurtsThePlayerAndNotItself) {
    Engine engine(Engine::Options{Assets, nullptr});
    LevelManager::Instance();
    Entity& p = engine.CreateEntity("Player");
    // The player stays inactive until its collider, health and references are set, so it does not
    // become active half wired. The level controller below is built the same way.
    p.SetActive(false);
    p.SetLayer(engine.GetProject().NameToLayer("Character"));
    auto& capsule = p.AddComponent<CapsuleCollider>();
    capsule.radius = 0.35f;
    capsule.height = 1.7f;
    capsule.SetCenter({0, 0.85f, 0});
    auto& health = p.AddComponent<HealthComponent>();
    health.mainCollider = Ref<Collider>(capsule);
    // One player serves all three cases, so it has to outlast every attack; hits are counted from
    // the event, not from health lost.
    health.infinityHealth = true;
    int hits = 0;
    health.OnHitEvent().Subscribe([&](DamageInfo) { ++hits; });
    p.AddComponent<Player>().healthComponent = health;
    p.SetActive(true);
    Entity& c = engine.CreateEntity("LevelController");
    c.SetActive(false);
    c.AddComponent<LevelController>().player = p.GetComponent<Player>();
    c.SetActive(true);

    const struct {
        const char* enemy;
        const char* bullet; // null: a blade
        float playerDistance;
        // The swordsman needs two hits, since a single one would not show that the blade strikes
        // again after its first swing.
        int minHits;
    } cases[] = {
        {"templates/Gunner", "templates/Bullet", 6, 1},
        {"templates/Grenadier", "templates/BlowingBullet", 6, 1},
        {"templates/Swordsman", nullptr, 1, 2},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.enemy);
        // The counter is shared by the cases, so without this reset one enemy's hits would count
        // for the next.
        hits = 0;
        p.GetTransform().SetPosition({0, 0, k.playerDistance});
        Entity& e = Instantiate(engine.GetAssets().Template(k.enemy), {0, 0, 0}, Quat(1, 0, 0, 0));
        Enemy* enemy = e.GetComponent<Enemy>();
        ASSERT_NE(enemy, nullptr);
        WeaponBase* weapon = enemy->GetTargetingController()->Gun();
        ASSERT_NE(weapon, nullptr);
        EXPECT_EQ(weapon->GetComponentInParent<Enemy>(), enemy) << "mounted on the enemy";
        if (k.bullet) {
            auto* gun = dynamic_cast<GunBase*>(weapon);
            ASSERT_NE(gun, nullptr);
            const BulletBase& bullet = *engine.GetAssets().Template(k.bullet).GetComponent<BulletBase>();
            EXPECT_EQ(gun->bulletTemplate.Get(), &bullet);
            // The least distance at which a bullet's sphere no longer touches a capsule of radius
            // 0.35 around the enemy's axis. A bullet of radius 0.1 would give 0.45, so a muzzle
            // 0.5 ahead passes and one 0.4 ahead fails.
            const float reach = 0.35f + bullet.GetEntity().GetComponent<SphereCollider>()->radius;
            // With no muzzles the loop below would check nothing and pass.
            ASSERT_FALSE(gun->spawnBulletPositions.empty());
            for (const Ref<Transform>& muzzle : gun->spawnBulletPositions) {
                const Vec3 at = muzzle->Position();
                // The enemy stands at the origin, so the muzzle's length with its height dropped
                // is its distance from the capsule's upright axis.
                EXPECT_GT(math::Magnitude(Vec3(at.x, 0, at.z)), reach) << "clear of its own capsule";
            }
        } else {
            EXPECT_NE(dynamic_cast<CatanaWeapon*>(weapon), nullptr);
        }
        // The attack has to land its hits within these sixty steps; a longer pause, a slower
        // bullet or a slower swing in the data can fail the case.
        for (int f = 0; f < 60; ++f) engine.Step();
        EXPECT_GE(hits, k.minHits);
        EXPECT_TRUE(enemy->IsAlive()) << "its own attack spared it";
        enemy->Dispose();
        engine.Destroy(e);
        engine.Step();
    }
}

} // namespace
} // namespace sb

namespace sb {
namespace {

// The first component (or data asset) of `type` in an asset file's tree.
const nlohmann::json* FindOfType(const nlohmann::json& j, const std::string& type) {
    // The object check comes first because value() throws on anything but an object. The pointer
    // returned leads into the caller's tree and is good only as long as that tree lives.
    if (j.is_object() && j.value("type", "") == type) return &j;
    // Iterating over a plain number or string yields the value itself, so without this stop the
    // recursion would not end.
    if (!j.is_object() && !j.is_array()) return nullptr;
    // Depth first, and an object's members come in key order rather than file order, which decides
    // the match when a file holds several of the type.
    for (const auto& item : j)
        if (const nlohmann::json* found = FindOfType(item, type)) return found;
    return nullptr;
}

// A component made in code (a test, a tool, a level pack leaving a field out) behaves like the
// built-in data: a header default that disagreed would be a second, silent tuning.
TEST(BuiltInAssets, HeaderDefaultsAreTheValuesTheBuiltInDataUses) {
    const struct {
        const char* type;
        const char* field;
        const char* file;
    } cases[] = {
        {"PlayerMovementController", "forceForRebound", "templates/Player.json"},
        {"InputController", "maxAimingMagnitude", "scenes/Level.json"},
        {"InputController", "maxAimingMagnitude", "scenes/TestArena.json"},
        {"LevelManager", "showWinScreenDelay", "scenes/Persistent.json"},
        {"LevelManager", "showLoseScreenDelay", "scenes/Persistent.json"},
        {"Portal", "showPortalDuration", "templates/ExitPortal.json"},
        {"MoveTrajectory", "speed", "scenes/Level.json"},
        {"TimeSettings", "durationToSwitchOnDeath", "data/TimeSettings.json"},
        {"TimeSettings", "winTimeScale", "data/TimeSettings.json"},
    };
    Engine engine(Engine::Options{Assets, nullptr});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "." + c.field + " in " + c.file);
        std::ifstream in(Assets / c.file);
        const nlohmann::json file = nlohmann::json::parse(in);
        const nlohmann::json* authored = FindOfType(file, c.type);
        ASSERT_NE(authored, nullptr);
        // Checked before the read below, because indexing a const JSON object with an absent key
        // is undefined.
        ASSERT_TRUE(authored->contains(c.field));
        nlohmann::json defaults;
        // Reflect writes the new object's untouched field values through this dump into defaults.
        Fields dump = Fields::ForDump(defaults);
        // The name is tried as a component first, then as a data asset. If neither is made,
        // defaults stays null, contains() answers false and the assertion below fails.
        if (auto component = TypeRegistry::CreateComponent(c.type)) component->Reflect(dump);
        else if (auto data = TypeRegistry::CreateDataAsset(c.type)) data->Reflect(dump);
        ASSERT_TRUE(defaults.contains(c.field));
        // Compared as floats within a few units in the last place, so a decimal in the file
        // matches the float written in the header.
        EXPECT_FLOAT_EQ(defaults[c.field].get<float>(), (*authored)[c.field].get<float>());
    }
}

} // namespace
} // namespace sb
