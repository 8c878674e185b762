#pragma once
#include "combat/HealthComponent.h"
#include "core/EventKeys.h"
#include "core/EventsManager.h"
#include "core/IEventHandler.h"
#include "platform/Engine.h"
#include "platform/input/Pointer.h"
#include "platform/physics/RigidBody.h"
#include "player/InputController.h"
#include "player/Player.h"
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

// The test arena from the game's own assets, on the headless 1/60 s frame clock, played through
// the pointer as a person would: press on the drag surface, pull, release.
class ArenaFixture : public ::testing::Test {
protected:
    static constexpr int TestArena = 4;

    void SetUp() override {
        scene = &engine.Scenes().LoadScene(TestArena);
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
};

} // namespace sb::test
