// The battle of bench_game.cpp with sound on: the loopback device rendering on the frame clock,
// as a headless run does. Once warm a frame must still not touch the heap, and the audio's work
// on the main thread (listener, slow motion, voices; mixing counted apart) is reported per frame.
#include "AllocationCounter.h"
#include "BattleFixture.h"

#include "combat/Bomb.h"
#include "combat/Enemy.h"
#include "actor/HealthComponent.h"
#include "flow/ILevel.h"
#include "flow/Level.h"
#include "core/EventKeys.h"
#include "core/EventsManager.h"
#include "core/SaveKeys.h"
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
#include "platform/audio/AudioSystem.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace sb::bench {
namespace {


// Runs one level, whose zero-based index is the benchmark's argument. The battle is built and
// warmed up before the timed loop, and the figures are differences between readings taken on
// either side of that loop.
void BM_BattleFrameWithSound(benchmark::State& state) {
    Battle battle(static_cast<int>(state.range(0)), true);
    AudioSystem* audio = AudioSystem::Current();
    if (!battle.started || !audio || !audio->IsOpen()) {
        state.SkipWithError("the level never started, or no loopback device");
        return;
    }
    CirclingFinger finger;
    battle.StartAiming(finger, BattleWarmUpFrames);
    // The starting values are read after the warm-up, so the allocations of loading and of pools
    // filling stay out of the result.
    AllocationScope allocations;
    const uint64_t bulletStart = PhysicsWorld::BulletAllocationCount();
    const double updateStart = audio->UpdateSeconds(), mixStart = audio->MixSeconds();
    const uint64_t stolenStart = audio->Stolen();
    int64_t frames = 0;
    for (auto _ : state) {
        finger.Move();
        battle.engine->Step(Frame);
        ++frames;
    }
    // Summed before the counters are filled in, since adding entries to state.counters allocates
    // through operator new as well. Both heaps count: operator new and Bullet's own.
    const uint64_t allocated = allocations.Allocations() + (PhysicsWorld::BulletAllocationCount() - bulletStart);
    const double n = frames ? static_cast<double>(frames) : 1;
    state.counters["allocs_per_frame"] = static_cast<double>(allocated) / n;
    // Seconds over the whole loop become milliseconds per frame: 1.5 s over 3000 frames gives 0.5
    // ms. Of the two voice figures below, voices_busy is a reading at the end and stolen a total
    // for the loop; neither is divided by the frames.
    state.counters["audio_main_ms"] = (audio->UpdateSeconds() - updateStart) * 1000 / n;
    state.counters["mix_ms"] = (audio->MixSeconds() - mixStart) * 1000 / n;
    state.counters["voices_busy"] = static_cast<double>(audio->BusyVoices());
    state.counters["stolen"] = static_cast<double>(audio->Stolen() - stolenStart);
    // The finger is lifted and one more frame run while the engine still exists; the totals are
    // already taken, so this frame is in none of them.
    Pointer::Release();
    battle.Frames(1);
    if (allocated != 0) state.SkipWithError("a warm battle frame with sound allocated on the heap");
}

} // namespace
} // namespace sb::bench

// The number of levels comes from the game's data, so the benchmarks are registered at run time.
// The probing engine is destroyed at the end of its block, before a battle creates its own.
int main(int argc, char** argv) {
    int levels = 0;
    {
        sb::Engine probe(sb::Engine::Options{STILLBLADE_ASSETS_DIR, nullptr});
        levels = static_cast<int>(probe.GetAssets().Data<sb::LevelDatas>("data/LevelDatas").AvailableLevels().size());
    }
    // Names count from 1 and arguments from 0: "level1" runs with argument 0. The fixed 3000
    // iterations, 50 s of frames at 1/60 s, keep the library from calling the function repeatedly
    // to find a count, which would repeat the long warm-up each time.
    for (int i = 0; i < levels; ++i)
        benchmark::RegisterBenchmark(("BM_BattleFrameWithSound/level" + std::to_string(i + 1)).c_str(),
                                     sb::bench::BM_BattleFrameWithSound)
            ->Arg(i)
            ->Iterations(3000)
            ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
