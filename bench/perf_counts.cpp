// The engine's side of the perf gate (bench/perf_gate.sh): runs one of the measured stretches and
// marks it for callgrind (CallgrindRegion.h), so every instruction of every step in it is counted.
//
//   perf_counts arena [steps]          the reference arena, after its 120-step warm-up
//                                      (default 200 steps), as bench_physics measures it
//   perf_counts battle LEVEL [frames]  a battle frame of built-in level LEVEL (1 = the first),
//                                      after bench_game's 20 s warm-up (default 600 frames)
#include "BattleFixture.h"
#include "CallgrindRegion.h"
#include "ReferenceArena.h"

#include <charconv>
#include <cstdio>
#include <string_view>

namespace {

bool ReadCount(const char* text, int& out) {
    const std::string_view s(text);
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), out);
    return error == std::errc() && end == s.data() + s.size() && out > 0;
}

int Usage() {
    std::fprintf(stderr, "usage: perf_counts arena [steps] | perf_counts battle LEVEL [frames]\n");
    return 2;
}

int Arena(int steps) {
    sb::bench::ReferenceArena arena;
    sb::bench::BeginCounting();
    for (int i = 0; i < steps; ++i) arena.StepOnce();
    sb::bench::EndCounting("reference_arena");
    std::printf("perf_counts: reference arena, %d steps\n", steps);
    return 0;
}

int Battle(int level, int frames) {
    sb::bench::Battle battle(level - 1);
    if (!battle.started) {
        std::fprintf(stderr, "perf_counts: level %d never started its battle\n", level);
        return 1;
    }
    sb::bench::CirclingFinger finger;
    battle.StartAiming(finger, sb::bench::BattleWarmUpFrames);
    sb::bench::BeginCounting();
    for (int i = 0; i < frames; ++i) {
        finger.Move();
        battle.engine->Step(sb::bench::Frame);
    }
    sb::bench::EndCounting("battle_frame");
    std::printf("perf_counts: level %d, %d battle frames, %d enemies alive\n", level, frames,
                sb::bench::Battle::Controller() ? sb::bench::Battle::Controller()->AliveEnemiesCount() : 0);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string_view mode(argv[1]);
    int count = 0;
    if (mode == "arena" && argc <= 3) {
        if (argc == 3 && !ReadCount(argv[2], count)) return Usage();
        return Arena(argc == 3 ? count : 200);
    }
    int level = 0;
    if (mode == "battle" && (argc == 3 || argc == 4) && ReadCount(argv[2], level)) {
        if (argc == 4 && !ReadCount(argv[3], count)) return Usage();
        return Battle(level, argc == 4 ? count : 600);
    }
    return Usage();
}
