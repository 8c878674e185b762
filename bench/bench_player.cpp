// The player's frames in the test arena, driven through the pointer as a person would: aiming in
// slow motion and dashing at normal speed. A steady frame of either must not touch the heap: an
// aim record is passed by value, and everything a dash needs is set up when it starts.
#include "AllocationCounter.h"

#include "core/EventKeys.h"
#include "core/EventsManager.h"
#include "platform/Engine.h"
#include "platform/Time.h"
#include "platform/input/Pointer.h"
#include "player/InputController.h"
#include "player/Player.h"
#include "player/PlayerMovementController.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace sb::bench {
namespace {

constexpr int TestArena = 4;
constexpr double Frame = 1.0 / 60;
const Vec2 ScreenMiddle(270, 480);

struct Arena {
    Engine engine{Engine::Options{STILLBLADE_ASSETS_DIR, nullptr}};
    PlayerMovementController* movement = nullptr;

    Arena() {
        engine.Scenes().LoadScene(TestArena);
        // The benchmark starts the level itself.
        if (Entity* starter = engine.FindEntity("ArenaStarter")) starter->SetActive(false);
        movement = engine.FindEntity("Player")->GetComponent<Player>()->GetMovementController();
        Frames(2);
        EventsManager::Instance().Send(EventKeys::GameLevelStarted);
        Frames(60); // the player lands and time settles into slow motion
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step(Frame);
    }
    // A full-strength pull (the arena's input takes 300 px as full), released at once.
    void Dash(Vec2 pull) {
        Pointer::Press(ScreenMiddle);
        Frames(1);
        Pointer::Move(ScreenMiddle + pull);
        Frames(2);
        Pointer::Release();
        Frames(1);
    }
};

void Report(benchmark::State& state, uint64_t allocated, int64_t frames, const char* error) {
    state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocated) / static_cast<double>(frames) : 0;
    state.counters["frames"] = static_cast<double>(frames);
    if (allocated != 0) state.SkipWithError(error);
}

// The finger is down and moves every frame, so every frame samples a new aim and raises it.
void BM_AimingFrame(benchmark::State& state) {
    Arena arena;
    Pointer::Press(ScreenMiddle);
    arena.Frames(1);
    float angle = 0;
    auto moveFinger = [&angle] {
        angle += 0.05f;
        Pointer::Move(ScreenMiddle + 150.0f * Vec2(std::cos(angle), std::sin(angle)));
    };
    for (int i = 0; i < 30; ++i) { // warm up: the first aims size whatever keeps them
        moveFinger();
        arena.Frames(1);
    }
    AllocationScope allocations;
    int64_t frames = 0;
    for (auto _ : state) {
        moveFinger();
        arena.engine.Step(Frame);
        ++frames;
    }
    const uint64_t allocated = allocations.Allocations();
    const bool aiming = arena.engine.FindEntity("InputController")->GetComponent<InputController>()->IsAiming();
    Pointer::Release();
    Report(state, allocated, frames, "an aiming frame allocated on the heap");
    if (!aiming) state.SkipWithError("the drag never started an aim");
    if (Time::TimeScale() > 0.11f) state.SkipWithError("time was not frozen while aiming");
}
BENCHMARK(BM_AimingFrame)->Unit(benchmark::kMicrosecond);

// Dashes left and right across the open middle of the arena, clear of the walls, the target and
// the hazard. The frames that start and end a dash (the run effect, time easing back into slow
// motion) are left out: only the frames in the middle of a dash are measured.
void BM_DashingFrame(benchmark::State& state) {
    Arena arena;
    bool left = true;
    uint64_t allocated = 0;
    int64_t frames = 0;
    int dashes = 0;
    for (auto _ : state) {
        if (!arena.movement->IsMoving()) {
            state.PauseTiming();
            arena.Dash(Vec2(left ? 300.0f : -300.0f, 0));
            left = !left;
            ++dashes;
            state.ResumeTiming();
        }
        const uint64_t before = AllocationCount();
        arena.engine.Step(Frame);
        const uint64_t during = AllocationCount() - before;
        if (arena.movement->IsMoving()) {
            allocated += during;
            ++frames;
        }
    }
    state.counters["dashes"] = dashes;
    Report(state, allocated, frames, "a dashing frame allocated on the heap");
}
BENCHMARK(BM_DashingFrame)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace sb::bench

BENCHMARK_MAIN();
