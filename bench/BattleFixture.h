#pragma once
// The battle frame the game benchmarks measure: a level's whole cast fighting from the first
// frame, bombs already gone off, no one able to die.
#include "actor/HealthComponent.h"
#include "combat/Bomb.h"
#include "combat/Enemy.h"
#include "core/EventKeys.h"
#include "core/EventsManager.h"
#include "core/SaveKeys.h"
#include "flow/ILevel.h"
#include "flow/Level.h"
#include "flow/LevelController.h"
#include "flow/LevelDatas.h"
#include "flow/LevelManager.h"
#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/SaveStore.h"
#include "platform/Services.h"
#include "platform/input/Pointer.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "player/Player.h"
#include "player/PlayerMovementController.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>
#include "platform/audio/AudioSystem.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

namespace sb::bench {

inline constexpr double Frame = 1.0 / 60;
inline const Vec2 ScreenMiddle(270, 480);
// 20 s of game time before a battle frame is measured: bullets fly for up to two seconds, so the
// pools fill over the first volleys; the first hits and blasts size the effect lists.
inline constexpr int BattleWarmUpFrames = 12000;

// The finger of a player who keeps aiming: held down at the screen's middle, then moved a little
// further round a circle each frame, so the aim changes every frame and time stays slowed.
struct CirclingFinger {
    float angle = 0;
    void Press() { Pointer::Press(ScreenMiddle); }
    void Move() {
        angle += 0.05f;
        Pointer::Move(ScreenMiddle + 150.0f * Vec2(std::cos(angle), std::sin(angle)));
    }
};

struct Battle : IEventHandler {
    std::filesystem::path dir;
    std::unique_ptr<SaveStore> saves;
    std::unique_ptr<Engine> engine;
    bool started = false;

    // With `sound`, the loopback device renders on the frame clock, as in a headless run.
    explicit Battle(int level, bool sound = false) {
        dir = std::filesystem::temp_directory_path() / ("stillblade-bench-" + std::to_string(::getpid()));
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
        saves = std::make_unique<SaveStore>(dir);
        saves->SetInt(Tags::SaveKeys::LevelsCompletedCount, level);
        Services::SetSaveStore(saves.get());
        engine = std::make_unique<Engine>(Engine::Options{STILLBLADE_ASSETS_DIR, nullptr});
        if (sound) AudioSystem::Install(*engine, AudioSystem::Output::Loopback);
        engine->Scenes().LoadScene(0);
        EventsManager::Instance().Subscribe(EventKeys::GameLevelStarted, *this);
        Frames(30);
        EventsManager::Instance().Send(EventKeys::StartGame);
        for (int i = 0; i < 600 && !started; ++i) Frames(1);
        EventsManager::Instance().Unsubscribe(EventKeys::GameLevelStarted, *this);
        Player* p = Controller() ? Controller()->Player() : nullptr;
        if (!p) return;
        p->GetHealthComponent()->SetHealth(1 << 30);
        // The player in the middle of the enemies and every enemy turned to it: the whole level
        // fights from the first frame.
        Vec3 middle(0);
        const auto& enemies = Controller()->CurrentLevel()->Enemies();
        for (const auto& e : enemies) middle += e->Transform().Position() / static_cast<float>(enemies.size());
        p->GetMovementController()->Body()->SetPosition(Vec3(middle.x, p->GetTransform().Position().y, middle.z - 2));
        Frames(2);
        // Bombs go off once in a level, at no set moment: set them off now, in the warm-up.
        std::vector<Bomb*> bombs;
        if (auto* built = dynamic_cast<Level*>(Controller()->CurrentLevel())) built->GetEntity().GetComponentsInChildren<Bomb>(bombs);
        for (Bomb* b : bombs)
            if (HealthComponent* h = b->healthComponent.Get()) h->Damage(DamageInfo{static_cast<float>(h->Health()), 0, {0, 1, 0}});
        for (const auto& e : enemies)
            if (auto* enemy = dynamic_cast<Enemy*>(e.Get()); enemy && enemy->modelTransform) {
                enemy->modelTransform->LookAt(p->GetTransform().Position() + Vec3(0, 1, 0));
                // They hit one another too; the fight must last the whole measurement.
                if (HealthComponent* h = enemy->GetHealthComponent()) h->SetHealth(1 << 30);
            }
    }
    // The save store goes (its writer thread finishing what it was writing) before its folder:
    // removed under a write in progress, the folder was not empty and the program ended on the
    // uncaught error (half the runs under valgrind, which slows that thread).
    ~Battle() override {
        engine.reset();
        Services::SetSaveStore(nullptr);
        saves.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    void OnEvent(std::string_view, std::span<const std::any>) override { started = true; }
    static LevelController* Controller() {
        LevelManager* m = LevelManager::Instance();
        return m ? m->CurrentLevelController() : nullptr;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Step(Frame);
    }
    // The finger pressed, then `frames` frames of aiming.
    void StartAiming(CirclingFinger& finger, int frames) {
        finger.Press();
        Frames(1);
        for (int i = 0; i < frames; ++i) {
            finger.Move();
            Frames(1);
        }
    }
};

} // namespace sb::bench
