#pragma once
// The whole game from its persistent scene, on the built-in assets, played through the pointer:
// buttons are pressed where they are drawn, and the player is aimed with a pull on the drag
// surface like a finger would.
#include "actor/HealthComponent.h"
#include "actor/IEnemy.h"
#include "core/CustomUpdater.h"
#include "core/EventKeys.h"
#include "core/EventsManager.h"
#include "core/IEventHandler.h"
#include "flow/ILevel.h"
#include "flow/Level.h"
#include "flow/LevelController.h"
#include "flow/LevelDatas.h"
#include "flow/LevelManager.h"
#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/Entity.h"
#include "platform/SaveStore.h"
#include "platform/Scene.h"
#include "platform/Services.h"
#include "platform/Time.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Pointer.h"
#include "platform/input/Screen.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRect.h"
#include "player/InputController.h"
#include "player/Player.h"
#include "player/PlayerMovementController.h"
#include "ui/ScreenBase.h"
#include "ui/ScreensManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace sb::flowtest {

struct KeyLog final : IEventHandler {
    std::vector<std::string> keys;
    void OnEvent(std::string_view key, std::span<const std::any>) override { keys.emplace_back(key); }
    int Count(std::string_view key) const { return static_cast<int>(std::count(keys.begin(), keys.end(), key)); }
};

inline const char* const LoggedKeys[] = {EventKeys::StartGame,        EventKeys::RestartGame,
                                         EventKeys::GameLevelCreated, EventKeys::GameLevelStarted,
                                         EventKeys::GameEnemyDown,    EventKeys::ResultScreenNext,
                                         EventKeys::PauseOpen,        EventKeys::PauseResume};

// What a level scene leaves behind: entities and components in every scene, the physics world's
// bodies and objects, every live engine object, the bus's handlers per key, the update lists'
// entries and the subscribers of the class-wide events.
struct Census {
    size_t entities = 0, components = 0;
    int bodies = 0, objects = 0;
    size_t slots = 0;
    std::map<std::string, size_t> busHandlers;
    size_t scaledUpdates = 0, unscaledUpdates = 0;
    size_t aimStartSubscribers = 0, aimChangedSubscribers = 0, aimEndSubscribers = 0, levelCreatedSubscribers = 0;
    friend bool operator==(const Census&, const Census&) = default;
};

class GameFlow : public ::testing::Test {
protected:
    GameFlow() {
        saveDir = std::filesystem::temp_directory_path() /
                  ("stillblade-flow-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(saveDir);
        saves = std::make_unique<SaveStore>(saveDir);
        Services::SetSaveStore(saves.get());
    }
    ~GameFlow() override {
        Services::SetSaveStore(nullptr);
        saves.reset(); // its writer may still be at work in the folder
        std::filesystem::remove_all(saveDir);
    }
    void SetUp() override {
        for (const char* k : LoggedKeys) EventsManager::Instance().Subscribe(k, log);
        engine.Scenes().LoadScene(0);
    }
    void TearDown() override {
        for (const char* k : LoggedKeys) EventsManager::Instance().Unsubscribe(k, log);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step(1.0 / 60);
    }
    // Steps until `done` holds; false after `maxFrames` without it.
    bool Until(const std::function<bool()>& done, int maxFrames = 1200) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            engine.Step(1.0 / 60);
        }
        return done();
    }

    ScreenBase* Shown() const {
        ScreensManager* screens = ScreensManager::Instance();
        ScreenBase* s = screens ? screens->CurrentScreen() : nullptr;
        return s && s->GetEntity().ActiveInHierarchy() ? s : nullptr;
    }
    std::string ShownName() const { return Shown() ? std::string(Shown()->TypeName()) : std::string("none"); }
    // Fully loaded (not still loading in the background).
    bool SceneLoaded(std::string_view name) {
        for (size_t i = 0; i < engine.Scenes().SceneCount(); ++i)
            if (engine.Scenes().GetSceneAt(i).Name() == name && engine.Scenes().GetSceneAt(i).IsLoaded()) return true;
        return false;
    }

    // Presses and releases at the centre of the element at `path` under the shown screen.
    void Click(std::string_view path) {
        ASSERT_NE(Shown(), nullptr) << "no screen to click on";
        ClickOn(*Shown(), path);
    }
    // The same on a given screen (one shown over the current one, as the pause screen is).
    void ClickOn(const ScreenBase& screen, std::string_view path) {
        Transform* t = screen.GetTransform().Find(path);
        ASSERT_NE(t, nullptr) << "no '" << path << "' on " << screen.TypeName();
        const UiRect* rect = t->GetEntity().GetComponent<UiRect>();
        ASSERT_NE(rect, nullptr);
        const Vec2 at = rect->ScreenRect().Center();
        Pointer::Press(at);
        Frames(1);
        Pointer::Release();
        Frames(1);
    }
    // A key pressed and let go, as a person taps it, then the frame that hears it.
    void Tap(Key key) {
        Keyboard::Press(key);
        Keyboard::Release(key);
        Frames(1);
    }
    std::string TextOf(std::string_view path) const {
        Transform* t = Shown() ? Shown()->GetTransform().Find(path) : nullptr;
        const Text* text = t ? t->GetEntity().GetComponent<Text>() : nullptr;
        return text ? text->text : std::string("<no text>");
    }

    LevelController* Controller() const {
        LevelManager* m = LevelManager::Instance();
        return m ? m->CurrentLevelController() : nullptr;
    }
    Level* CurrentLevel() const {
        LevelController* c = Controller();
        return c ? dynamic_cast<Level*>(c->CurrentLevel()) : nullptr;
    }
    // The built-in list's length.
    int LevelCount() const {
        return static_cast<int>(engine.GetAssets().Data<LevelDatas>("data/LevelDatas").AvailableLevels().size());
    }
    Player& ThePlayer() const { return *Controller()->Player(); }
    bool PlayerMoving() const { return ThePlayer().GetMovementController()->IsMoving(); }

    // Makes the level file `name` of the tests' pack folder `pack` (under levelpack/) the game's
    // only level, as --levels would, and returns its template for the test to adjust.
    Entity& OnlyLevel(const char* pack, const char* name) {
        Assets& assets = engine.GetAssets();
        assets.Mount("pack", std::filesystem::path(STILLBLADE_TEST_DATA) / "levelpack" / pack);
        Entity& level = assets.Template(std::string("pack/") + name);
        assets.Data<LevelDatas>("data/LevelDatas").availableLevels = {Ref<Entity>(&level)};
        return level;
    }

    // From the menu to a level in battle.
    void StartFromMenu() {
        ASSERT_TRUE(Until([&] { return ShownName() == "MainMenuScreen" && SceneLoaded("MainMenu"); }, 60));
        Click("Start");
        WaitForBattle();
    }
    void WaitForBattle() {
        const int started = log.Count(EventKeys::GameLevelStarted);
        ASSERT_TRUE(Until([&] { return log.Count(EventKeys::GameLevelStarted) > started && ShownName() == "GameScreen"; }))
            << "the level never started; shown: " << ShownName();
        Frames(20); // time eases into slow motion
    }

    // A finger pull from the middle of the screen that sends the player towards `target` (the
    // pull points away from it, like a slingshot), strong enough to end `beyond` units past it.
    void DashTowards(Vec3 target, float beyond = 2.5f) {
        const Vec3 from = ThePlayer().GetTransform().Position();
        Vec2 d(target.x - from.x, target.z - from.z);
        const float distance = glm::length(d);
        if (distance < 1e-3f) return;
        d /= distance;
        const float strength = std::clamp((distance + beyond) / 11.5f, 0.3f, 1.0f);
        const Vec2 start(Screen::Width() * 0.5f, Screen::Height() * 0.5f);
        Pointer::Press(start);
        Frames(1);
        Pointer::Move(start - d * (strength * 300.0f));
        Frames(4);
        Pointer::Release();
        Frames(2);
        Until([&] { return !PlayerMoving(); }, 600);
        Frames(10);
    }
    // Dashes at the nearest living enemy until none is left (or the player is down).
    bool KillEveryEnemy(int maxDashes = 12) {
        for (int dash = 0; dash < maxDashes; ++dash) {
            if (!ThePlayer().GetHealthComponent()->IsAlive()) return false;
            const IEnemy* nearest = nullptr;
            float best = 1e30f;
            const Vec3 p = ThePlayer().GetTransform().Position();
            for (const auto& e : CurrentLevel()->Enemies())
                if (e && e->IsAlive()) {
                    const float dist = glm::length(e->Transform().Position() - p);
                    if (dist < best) best = dist, nearest = e.Get();
                }
            if (!nearest) return true;
            const Vec3 target = nearest->Transform().Position();
            if (best > 8.0f) {
                // Out of one dash's reach: close in first, off the line the enemy fires along.
                const Vec3 in = glm::normalize(Vec3(p.x - target.x, 0, p.z - target.z));
                const Vec3 side(-in.z, 0, in.x);
                DashTowards(target + 4.5f * glm::normalize(in + 0.8f * side), 0);
            } else {
                DashTowards(target);
            }
        }
        return Controller()->AliveEnemiesCount() == 0;
    }

    Census Count() {
        Census c;
        std::function<void(const Entity&)> walk = [&](const Entity& e) {
            ++c.entities;
            c.components += e.ComponentCount();
            for (size_t i = 0; i < e.GetTransform().ChildCount(); ++i) walk(e.GetTransform().GetChild(i).GetEntity());
        };
        for (size_t s = 0; s < engine.Scenes().SceneCount(); ++s) {
            const Scene& scene = engine.Scenes().GetSceneAt(s);
            for (size_t r = 0; r < scene.RootCount(); ++r) walk(scene.Root(r));
        }
        c.bodies = PhysicsWorld::Get().BodyCount();
        c.objects = PhysicsWorld::Get().CollisionObjectCount();
        c.slots = ObjectSlots::LiveCount();
        c.busHandlers = EventsManager::Instance().HandlerCounts();
        if (const CustomUpdater* updater = CustomUpdater::Instance()) {
            c.scaledUpdates = updater->ScaledCount();
            c.unscaledUpdates = updater->UnscaledCount();
        }
        c.aimStartSubscribers = InputController::AimingStartEvent.Count();
        c.aimChangedSubscribers = InputController::AimingChangedEvent.Count();
        c.aimEndSubscribers = InputController::AimingEndEvent.Count();
        c.levelCreatedSubscribers = LevelController::OnLevelCreated.Count();
        return c;
    }

    // Walks into the sight of the enemy that faces the player most squarely and stands there
    // until it has shot the player down.
    bool StandInFrontOfAnEnemy(int maxFrames = 60 * 120) {
        const Vec3 p = ThePlayer().GetTransform().Position();
        const IEnemy* watcher = nullptr;
        float best = -2;
        for (const auto& e : CurrentLevel()->Enemies()) {
            if (!e || !e->IsAlive()) continue;
            const float facing = glm::dot(e->Transform().Forward(), glm::normalize(p - e->Transform().Position()));
            if (facing > best) best = facing, watcher = e.Get();
        }
        if (!watcher) return false;
        DashTowards(watcher->Transform().Position() + 6.0f * watcher->Transform().Forward(), 0);
        return Until([&] { return !ThePlayer().GetHealthComponent()->IsAlive(); }, maxFrames);
    }

    std::filesystem::path saveDir;
    std::unique_ptr<SaveStore> saves;
    // Owned through a pointer so a fixture that draws can end the engine before its renderer.
    std::unique_ptr<Engine> engineOwner = std::make_unique<Engine>(Engine::Options{STILLBLADE_ASSETS_DIR, nullptr});
    Engine& engine = *engineOwner;
    KeyLog log;
};

inline std::ostream& operator<<(std::ostream& o, const Census& c) {
    o << "{entities " << c.entities << ", components " << c.components << ", bodies " << c.bodies << ", objects "
      << c.objects << ", slots " << c.slots << ", updates " << c.scaledUpdates << "/" << c.unscaledUpdates
      << ", aim subscribers " << c.aimStartSubscribers << "/" << c.aimChangedSubscribers << "/" << c.aimEndSubscribers
      << ", level-created subscribers " << c.levelCreatedSubscribers << ", bus";
    for (const auto& [key, n] : c.busHandlers) o << " " << key << ":" << n;
    return o << "}";
}

} // namespace sb::flowtest
