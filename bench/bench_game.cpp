// One frame of each built-in level in battle, the whole game loaded as it runs (persistent scene,
// level scene, HUD), headless. Every enemy is turned to the player when the battle starts and the
// player aims all the time, so time runs slowed while the enemies turn, walk, strike and fire at
// a person thinking; everyone's health is raised so the battle never ends under the measurement
// (bombs still go off, during the warm-up). Once warm a frame must not touch the heap: bullets
// come from the pool and effects play in place.
#include "AllocationCounter.h"
#include "BattleFixture.h"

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
#include "platform/input/Keyboard.h"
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

namespace sb::bench {
namespace {


void BM_BattleFrame(benchmark::State& state) {
    Battle battle(static_cast<int>(state.range(0)));
    if (!battle.started) {
        state.SkipWithError("the level never started");
        return;
    }
    CirclingFinger finger;
    battle.StartAiming(finger, BattleWarmUpFrames);
    AllocationScope allocations;
    const uint64_t bulletStart = PhysicsWorld::BulletAllocationCount();
    int64_t frames = 0;
    for (auto _ : state) {
        finger.Move();
        battle.engine->Step(Frame);
        ++frames;
    }
    // Bullet allocates through its own hook, past operator new: both heaps count.
    const uint64_t allocated = allocations.Allocations() + (PhysicsWorld::BulletAllocationCount() - bulletStart);
    Pointer::Release();
    battle.Frames(1);
    state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocated) / static_cast<double>(frames) : 0;
    state.counters["enemies_alive"] = Battle::Controller() ? Battle::Controller()->AliveEnemiesCount() : 0;
    if (allocated != 0) state.SkipWithError("a warm battle frame allocated on the heap");
}

// A paused frame of the same battle, the finger moving on the pause screen: only input, the UI
// and the picture run (none headless), so it costs a fraction of a battle frame and touches no heap.
void BM_PausedFrame(benchmark::State& state) {
    Battle battle(static_cast<int>(state.range(0)));
    if (!battle.started) {
        state.SkipWithError("the level never started");
        return;
    }
    battle.Frames(600);
    Keyboard::Press(Key::Escape);
    Keyboard::Release(Key::Escape);
    battle.Frames(2);
    if (!battle.engine->Paused()) {
        state.SkipWithError("Escape did not pause");
        return;
    }
    CirclingFinger finger;
    finger.Press();
    for (int i = 0; i < 60; ++i) battle.Frames(1);
    AllocationScope allocations;
    int64_t frames = 0;
    for (auto _ : state) {
        finger.Move();
        battle.engine->Step(Frame);
        ++frames;
    }
    const uint64_t allocated = allocations.Allocations();
    Pointer::Release();
    battle.Frames(1);
    state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocated) / static_cast<double>(frames) : 0;
    if (allocated != 0) state.SkipWithError("a paused frame allocated on the heap");
}

} // namespace
} // namespace sb::bench

int main(int argc, char** argv) {
    // One case per built-in level, however many the list holds.
    int levels = 0;
    {
        sb::Engine probe(sb::Engine::Options{STILLBLADE_ASSETS_DIR, nullptr});
        levels = static_cast<int>(probe.GetAssets().Data<sb::LevelDatas>("data/LevelDatas").AvailableLevels().size());
    }
    for (int i = 0; i < levels; ++i)
        benchmark::RegisterBenchmark(("BM_BattleFrame/level" + std::to_string(i + 1)).c_str(), sb::bench::BM_BattleFrame)
            ->Arg(i)
            ->Iterations(3000)
            ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_PausedFrame/level1", sb::bench::BM_PausedFrame)
        ->Arg(0)
        ->Iterations(3000)
        ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
