#pragma once
#include "actor/HealthComponent.h"
#include "core/EventKeys.h"
#include "core/EventsManager.h"
#include "core/IEventHandler.h"
#include "platform/Engine.h"
#include "platform/Time.h"
#include "platform/input/Pointer.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "player/InputController.h"
#include "player/Player.h"
#include "player/PlayerControlSettings.h"
#include "player/PlayerMovementController.h"
#include "player/PlayerTargetingController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sb::test {

// Records every bus key it is subscribed to, in order.
struct KeyLog final : IEventHandler {
    std::vector<std::string> keys;
    void OnEvent(std::string_view key, std::span<const std::any>) override { keys.emplace_back(key); }
    int Count(std::string_view key) const { return static_cast<int>(std::count(keys.begin(), keys.end(), key)); }
};

// Everything InputController publishes, in order, for as long as the log lives.
struct AimLog {
    int starts = 0;
    std::vector<AimingData> changes;
    std::vector<AimingData> ends;

    AimLog() {
        startToken_ = InputController::AimingStartEvent.Subscribe([this] { ++starts; });
        changedToken_ = InputController::AimingChangedEvent.Subscribe([this](AimingData d) { changes.push_back(d); });
        endToken_ = InputController::AimingEndEvent.Subscribe([this](AimingData d) { ends.push_back(d); });
    }
    ~AimLog() {
        InputController::AimingStartEvent.Unsubscribe(startToken_);
        InputController::AimingChangedEvent.Unsubscribe(changedToken_);
        InputController::AimingEndEvent.Unsubscribe(endToken_);
    }
    AimLog(const AimLog&) = delete;
    AimLog& operator=(const AimLog&) = delete;

private:
    uint64_t startToken_ = 0, changedToken_ = 0, endToken_ = 0;
};

// The test arena from the game's own assets, on the headless 1/60 s frame clock, played through
// the pointer as a person would: press on the drag surface, pull, release.
class ArenaFixture : public ::testing::Test {
protected:
    static constexpr int TestArena = 4;

    void SetUp() override {
        scene = &engine.Scenes().LoadScene(TestArena);
        // The tests start the level themselves, at the moment each one needs.
        if (Entity* starter = engine.FindEntity("ArenaStarter")) starter->SetActive(false);
        player = engine.FindEntity("Player")->GetComponent<Player>();
        movement = player->GetMovementController();
        targeting = player->GetTargetingController();
        body = movement->Body();
        for (const char* key : {EventKeys::GameMovingEnd, EventKeys::GameDraggingStart, EventKeys::GameDraggingEnd})
            EventsManager::Instance().Subscribe(key, keys);
        Frames(2);
    }
    void TearDown() override {
        for (const char* key : {EventKeys::GameMovingEnd, EventKeys::GameDraggingStart, EventKeys::GameDraggingEnd})
            EventsManager::Instance().Unsubscribe(key, keys);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step(1.0 / 60);
    }
    void StartLevel() {
        EventsManager::Instance().Send(EventKeys::GameLevelStarted);
        Frames(30); // time eases into slow motion
    }
    // A pull from the middle of the screen by `pull` pixels (y up), held for a few frames.
    void Pull(Vec2 pull, int heldFrames = 5) {
        const Vec2 start(270, 480);
        Pointer::Press(start);
        Frames(1);
        Pointer::Move(start + pull);
        Frames(heldFrames);
        Pointer::Release();
        Frames(1);
    }
    void Tap() {
        Pointer::Press({270, 480});
        Frames(1);
        Pointer::Release();
        Frames(1);
    }
    void Place(Entity& e, Vec3 position, Vec3 forward = {0, 0, 1}) {
        e.GetTransform().SetPosition(position);
        e.GetTransform().SetForward(forward);
    }
    // Dash tuning owned by the test, for cases that depend on particular numbers.
    void UseSettings(float maxSpeed, float maxAcceleration, float maxMovementTime, float maxSlowdownAcceleration) {
        settings.maxSpeed = maxSpeed;
        settings.maxAcceleration = maxAcceleration;
        settings.maxMovementTime = maxMovementTime;
        settings.maxSlowdownAcceleration = maxSlowdownAcceleration;
        movement->currentSettings = &settings;
    }
    // A static box built in code, left inactive so the caller can add to it before it starts.
    Entity& MakeBox(const char* name, const char* layer, Vec3 center, Vec3 size, bool trigger = false) {
        Entity& e = engine.CreateEntity(name);
        e.SetActive(false);
        e.SetLayer(engine.GetProject().NameToLayer(layer));
        e.GetTransform().SetPosition(center);
        auto& box = e.AddComponent<BoxCollider>();
        box.size = size;
        box.SetTrigger(trigger);
        return e;
    }
    // Health whose death latch is `collider`; add before the entity is first activated.
    HealthComponent& AddHealth(Entity& e, Collider& collider, int health) {
        auto& h = e.AddComponent<HealthComponent>();
        h.startHealth = health;
        h.mainCollider = &collider;
        return h;
    }
    void Kill() { player->GetHealthComponent()->Damage(DamageInfo{1, 0, {0, 0, 1}}); }
    // One of the player's own entities, by its path below the player.
    Entity& Part(const char* path) const { return player->GetTransform().Find(path)->GetEntity(); }
    float HorizontalSpeed() const {
        const Vec3 v = body->Velocity();
        return std::sqrt(v.x * v.x + v.z * v.z);
    }

    Engine engine{Engine::Options{STILLBLADE_ASSETS_DIR, nullptr}};
    Scene* scene = nullptr;
    Player* player = nullptr;
    PlayerMovementController* movement = nullptr;
    PlayerTargetingController* targeting = nullptr;
    RigidBody* body = nullptr;
    KeyLog keys;
    PlayerControlSettings settings;
};

} // namespace sb::test
