// The bot plays the built-in levels, headless, from a fresh save, the whole game loaded as it
// runs: menu, loading, battles, result screens. One iteration is one run; by default one
// play-through of the list, which must take under 10 s of wall time.
//
// The counters give the distribution of the time of one frame (the bot's step and the engine's),
// so a slow plan or a slow battle frame shows as a tail; the frames of a level change (the win's
// frame, the one that saves, and the worst frame from a battle's end to the next battle's start:
// result screen, loading, building the level); and the heap allocations of the game (inside
// `Engine::Step`) in every battle frame, from the frame after "Game/LevelStarted" to the one
// before the battle ends, and in every level change, from the battle's end to the next start,
// both heaps counted (operator new and Bullet's blocks). A battle frame that allocates fails the
// run. The heap in use (malloc's count) at each battle's start shows that level changes do not
// pile memory up over a long run. The slowest frames are printed with what each was (start-up,
// battle, a frame in which the bot planned a dash, level change), its level and the bot's share,
// with the time the main thread was on the CPU in it and how often the system took the CPU away
// in it: a frame that took far longer than its time on the CPU waited for the machine, not for
// its own work.
//
// STILLBLADE_BOT_LEVELS=N plays on until N levels are won (no wall-time limit then): 400 is fifty
//   rounds of the list.
// STILLBLADE_BOT_FRAMES=N plays exactly N frames, as `stillblade --headless --autoplay --frames N`.
// STILLBLADE_BOT_TRACE=1 prints the call stacks of the battle frames' allocations; =lines adds
//   each frame's offset for addr2line (on a build with -g).
// STILLBLADE_BOT_CALLGRIND_FRAME=N, under `valgrind --tool=callgrind --instr-atstart=no`, counts
//   the instructions of frame N alone (the bot's step and the engine's), as a dump of its own: how
//   one of the slowest frames printed is taken apart.
#include "AllocationCounter.h"
#include "CallgrindRegion.h"

#include "app/GameApp.h"
#include "app/bot/AutoPlayer.h"
#include "core/EventKeys.h"
#include "core/EventsManager.h"
#include "flow/LevelDatas.h"
#include "flow/LevelManager.h"
#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/SaveStore.h"
#include "platform/Services.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/NullRenderer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <any>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <span>
#include <sys/resource.h>
#include <string>
#include <string_view>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace sb::bench {
namespace {

constexpr double Frame = 1.0 / 60;
constexpr int FramesPerLevel = 1800; // half a minute of frames; the bot needs under ten seconds

double ThreadCpuUs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

long InvoluntarySwitches() {
    rusage u{};
    ::getrusage(RUSAGE_THREAD, &u);
    return u.ru_nivcsw;
}

struct BattleStarts : IEventHandler {
    bool started = false;
    void OnEvent(std::string_view, std::span<const std::any>) override { started = true; }
};

uint64_t BothHeaps() { return AllocationCount() + PhysicsWorld::BulletAllocationCount(); }

long EnvNumber(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::max(1L, std::atol(v)) : 0;
}

// What a frame was doing: the start-up (menu and the first level's loading, before its battle),
// a battle frame, one in which the bot worked out a dash, or a level change (a battle's end to
// the next battle's start).
enum class FrameKind { StartUp, Battle, BotPlan, LevelChange };

const char* KindName(FrameKind k) {
    switch (k) {
    case FrameKind::StartUp: return "start-up";
    case FrameKind::Battle: return "battle";
    case FrameKind::BotPlan: return "bot plan";
    case FrameKind::LevelChange: return "level change";
    }
    return "?";
}

// One of the slowest frames, with what ran in it.
struct SlowFrame {
    double us = 0, botUs = 0;
    double cpuUs = 0; // the main thread's time on the CPU in the frame
    long preempted = 0; // times the system took the CPU from it in the frame
    long frame = 0;
    int level = 0; // the level being played or loaded, from 1, counted over the whole run
    FrameKind kind = FrameKind::Battle;
};

// The slowest frames of the run, slowest first, kept in a fixed array so that recording them
// allocates nothing.
struct SlowFrames {
    static constexpr size_t Kept = 8;
    SlowFrame worst[Kept];
    size_t count = 0;
    void Add(const SlowFrame& f) {
        if (count == Kept && !(f.us > worst[Kept - 1].us)) return;
        size_t i = count < Kept ? count++ : Kept - 1;
        for (; i > 0 && worst[i - 1].us < f.us; --i) worst[i] = worst[i - 1];
        worst[i] = f;
    }
};

struct Figures {
    std::vector<double> frameTimes;
    SlowFrames slowest;
    double worstOfKind[4] = {};
    double winWorst = 0, battleWorst = 0;
    double cpuWorst = 0; // the most time on the CPU any frame took
    long cpuWorstFrame = -1;
    uint64_t battleFrames = 0, battleAllocs = 0, battleBotAllocs = 0, battleAllocFrames = 0;
    std::vector<uint64_t> changeAllocs; // one per level change, both heaps
    std::vector<size_t> heapAtStart;    // bytes in use at each battle's start
    int won = 0, lost = 0;
};

void BM_BotPlaysEveryLevel(benchmark::State& state) {
    const long askedLevels = EnvNumber("STILLBLADE_BOT_LEVELS");
    const long askedFrames = EnvNumber("STILLBLADE_BOT_FRAMES");
    const bool trace = std::getenv("STILLBLADE_BOT_TRACE") != nullptr;
    const long countedFrame = std::getenv("STILLBLADE_BOT_CALLGRIND_FRAME") ? std::atol(std::getenv("STILLBLADE_BOT_CALLGRIND_FRAME")) : -1;
    const long levels = askedLevels ? askedLevels : askedFrames ? 0 : state.range(0);
    const long frameLimit = askedFrames ? askedFrames : levels * FramesPerLevel;
    Figures fig;
    double wall = 0;
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("stillblade-bench-bot-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        SaveStore saves(dir);
        Services::SetSaveStore(&saves);
        {
            Engine engine(Engine::Options{STILLBLADE_ASSETS_DIR, nullptr});
            engine.AddSystem<NullRenderer>(); // as the headless run
            LoadStartScenes(engine, CommandLine{}); // as the game starts
            AutoPlayer bot(engine);
            BattleStarts starts;
            EventsManager::Instance().Subscribe(EventKeys::GameLevelStarted, starts);
            bool ended = false, endWon = false;
            Subscription endSub;
            fig = Figures{};
            fig.frameTimes.reserve(static_cast<size_t>(frameLimit));
            // Room for a figure per level made now, so that the heap at a battle's start counts
            // the game's memory alone (a level takes far more than the second it is given here).
            fig.changeAllocs.reserve(static_cast<size_t>(frameLimit / 60 + 1));
            fig.heapAtStart.reserve(static_cast<size_t>(frameLimit / 60 + 1));
            enum class Phase { StartUp, Battle, Change } phase = Phase::StartUp;
            uint64_t changeStart = 0;
            size_t battleTraces = 0; // traced so far in battle frames
            for (long f = 0; f < frameLimit && (levels == 0 || LevelManager::CompletedLevelsCount() < levels); ++f) {
                // The manager is made by the persistent scene's first frame; listen once it is there.
                if (!endSub.Active())
                    if (LevelManager* m = LevelManager::Instance())
                        endSub = m->OnLevelEnd.Listen([&](bool isWin) {
                            ended = true;
                            endWon = isWin;
                        });
                const int wonBefore = LevelManager::CompletedLevelsCount();
                starts.started = false;
                ended = false;
                const uint64_t beforeBot = BothHeaps();
                const int plansBefore = bot.PlanCount();
                if (f == countedFrame) BeginCounting();
                const long switchesBefore = InvoluntarySwitches();
                const double cpuBefore = ThreadCpuUs();
                const auto start = std::chrono::steady_clock::now();
                bot.Step();
                const auto botDone = std::chrono::steady_clock::now();
                const uint64_t beforeStep = BothHeaps();
                if (trace && phase == Phase::Battle) TraceAllocations(true);
                engine.Step(Frame);
                const uint64_t stepAllocs = BothHeaps() - beforeStep;
                const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
                const double cpuUs = ThreadCpuUs() - cpuBefore;
                const long preempted = InvoluntarySwitches() - switchesBefore;
                fig.frameTimes.push_back(us);
                if (cpuUs > fig.cpuWorst) {
                    fig.cpuWorst = cpuUs;
                    fig.cpuWorstFrame = f;
                }
                if (f == countedFrame) EndCounting("frame");
                const Phase framePhase = phase; // before this frame's end or start moves it on
                if (phase == Phase::Battle && !ended) {
                    TraceAllocations(false);
                    ++fig.battleFrames;
                    fig.battleAllocs += stepAllocs;
                    fig.battleBotAllocs += beforeStep - beforeBot;
                    if (stepAllocs) ++fig.battleAllocFrames;
                    fig.battleWorst = std::max(fig.battleWorst, us);
                    battleTraces = TracedAllocations();
                } else if (trace && phase == Phase::Battle) {
                    // The battle's end frame belongs to the level change.
                    TraceAllocations(false);
                    ForgetAllocationTraces(battleTraces);
                }
                if (LevelManager::CompletedLevelsCount() != wonBefore) fig.winWorst = std::max(fig.winWorst, us);
                if (ended) {
                    if (endWon)
                        ++fig.won;
                    else
                        ++fig.lost;
                    phase = Phase::Change;
                    changeStart = BothHeaps() - stepAllocs;
                }
                {
                    // A battle's last frame belongs to the change it starts, as above.
                    FrameKind kind = framePhase == Phase::StartUp ? FrameKind::StartUp
                                     : phase == Phase::Change    ? FrameKind::LevelChange
                                     : bot.PlanCount() != plansBefore ? FrameKind::BotPlan
                                                                      : FrameKind::Battle;
                    fig.worstOfKind[static_cast<int>(kind)] = std::max(fig.worstOfKind[static_cast<int>(kind)], us);
                    const double botUs = std::chrono::duration<double, std::micro>(botDone - start).count();
                    fig.slowest.Add({us, botUs, cpuUs, preempted, f, wonBefore + 1, kind});
                }
                if (starts.started) {
                    if (phase == Phase::Change) {
                        const uint64_t n = BothHeaps() - changeStart;
                        fig.changeAllocs.push_back(n);
                    }
                    phase = Phase::Battle;
                    struct mallinfo2 mi = ::mallinfo2();
                    fig.heapAtStart.push_back(mi.uordblks);
                }
            }
            EventsManager::Instance().Unsubscribe(EventKeys::GameLevelStarted, starts);
        }
        Services::SetSaveStore(nullptr);
        saves.Flush(); // the last win's save may still be being written in the folder
        std::filesystem::remove_all(dir);
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    }
    if (trace) PrintAllocationTraces(stderr, 60, std::string_view(std::getenv("STILLBLADE_BOT_TRACE")) == "lines");
    if (levels && fig.won < levels) {
        state.SkipWithError(("the bot won " + std::to_string(fig.won) + " of " + std::to_string(levels) + " levels").c_str());
        return;
    }
    if (wall >= 10 && !askedLevels && !askedFrames) {
        state.SkipWithError(("the play-through took " + std::to_string(wall) + " s of wall time, over 10 s").c_str());
        return;
    }
    auto& times = fig.frameTimes;
    std::sort(times.begin(), times.end());
    auto at = [&](double q) { return times[static_cast<size_t>(q * static_cast<double>(times.size() - 1))]; };
    state.counters["levels_won"] = fig.won;
    state.counters["levels_lost"] = fig.lost;
    state.counters["frames"] = static_cast<double>(times.size());
    state.counters["game_s"] = static_cast<double>(times.size()) * Frame;
    state.counters["frame_median_us"] = at(0.5);
    state.counters["frame_p99_us"] = at(0.99);
    state.counters["frame_worst_us"] = times.back();
    state.counters["frame_worst_cpu_us"] = fig.cpuWorst;
    state.counters["plan_frame_worst_us"] = fig.worstOfKind[static_cast<int>(FrameKind::BotPlan)];
    state.counters["startup_frame_worst_us"] = fig.worstOfKind[static_cast<int>(FrameKind::StartUp)];
    state.counters["battle_frame_worst_us"] = fig.battleWorst;
    state.counters["win_frame_worst_us"] = fig.winWorst;
    state.counters["change_frame_worst_us"] = fig.worstOfKind[static_cast<int>(FrameKind::LevelChange)];
    state.counters["battle_frames"] = static_cast<double>(fig.battleFrames);
    state.counters["battle_allocs"] = static_cast<double>(fig.battleAllocs);
    state.counters["battle_alloc_frames"] = static_cast<double>(fig.battleAllocFrames);
    state.counters["bot_allocs_in_battle"] = static_cast<double>(fig.battleBotAllocs);
    if (!fig.changeAllocs.empty()) {
        const auto& c = fig.changeAllocs;
        double sum = 0;
        for (uint64_t n : c) sum += static_cast<double>(n);
        state.counters["changes"] = static_cast<double>(c.size());
        state.counters["change_allocs_mean"] = sum / static_cast<double>(c.size());
        state.counters["change_allocs_min"] = static_cast<double>(*std::min_element(c.begin(), c.end()));
        state.counters["change_allocs_max"] = static_cast<double>(*std::max_element(c.begin(), c.end()));
        state.counters["change_allocs_last"] = static_cast<double>(c.back());
    }
    if (fig.heapAtStart.size() > 1) {
        state.counters["heap_kib_first_start"] = static_cast<double>(fig.heapAtStart.front()) / 1024;
        state.counters["heap_kib_last_start"] = static_cast<double>(fig.heapAtStart.back()) / 1024;
        // From the second round of the list on, every level has been built once.
        const size_t round = static_cast<size_t>(state.range(0));
        if (fig.heapAtStart.size() > round)
            state.counters["heap_kib_round2_start"] = static_cast<double>(fig.heapAtStart[round]) / 1024;
        state.counters["heap_kib_max_start"] =
            static_cast<double>(*std::max_element(fig.heapAtStart.begin(), fig.heapAtStart.end())) / 1024;
    }
    // Printed as well: an error hides the counters.
    std::printf("battle frames %llu, allocations in them %llu (in %llu frames), bot %llu; level changes %zu, "
                "allocations per change mean %.0f max %.0f last %.0f; heap at battle starts first %.0f KiB, "
                "round 2 %.0f KiB, last %.0f KiB, most %.0f KiB\n",
                static_cast<unsigned long long>(fig.battleFrames), static_cast<unsigned long long>(fig.battleAllocs),
                static_cast<unsigned long long>(fig.battleAllocFrames), static_cast<unsigned long long>(fig.battleBotAllocs),
                fig.changeAllocs.size(), state.counters["change_allocs_mean"].value, state.counters["change_allocs_max"].value,
                state.counters["change_allocs_last"].value, state.counters["heap_kib_first_start"].value,
                state.counters["heap_kib_round2_start"].value, state.counters["heap_kib_last_start"].value,
                state.counters["heap_kib_max_start"].value);
    // The heap at the first battle of each round of the list, every few rounds: whether it settles.
    if (const size_t round = static_cast<size_t>(state.range(0)); round > 0 && fig.heapAtStart.size() > round) {
        std::printf("heap at a round's first battle (KiB):");
        const size_t rounds = fig.heapAtStart.size() / round;
        for (size_t r = 1; r <= rounds; r += r < 5 ? 1 : 5)
            std::printf(" round %zu %.0f", r, static_cast<double>(fig.heapAtStart[(r - 1) * round]) / 1024);
        std::printf("\n");
    }
    // The slowest frames and what they were: the figure to hold under 4 ms is the first.
    for (size_t i = 0; i < fig.slowest.count; ++i) {
        const SlowFrame& w = fig.slowest.worst[i];
        std::printf("%s frame %ld (%s, level %d): %.2f ms (on the CPU %.2f ms, preempted %ld times), of it the bot's step %.2f ms\n",
                    i == 0 ? "worst" : "next ", w.frame, KindName(w.kind), w.level, w.us / 1000, w.cpuUs / 1000,
                    w.preempted, w.botUs / 1000);
    }
    std::printf("most time on the CPU in one frame: %.2f ms (frame %ld)\n", fig.cpuWorst / 1000, fig.cpuWorstFrame);
    std::printf("worst by kind: start-up %.2f ms, battle %.2f ms, bot plan %.2f ms, level change %.2f ms\n",
                fig.worstOfKind[0] / 1000, fig.worstOfKind[1] / 1000, fig.worstOfKind[2] / 1000, fig.worstOfKind[3] / 1000);
    if (fig.battleAllocs != 0)
        state.SkipWithError((std::to_string(fig.battleAllocs) + " heap allocations in " +
                             std::to_string(fig.battleAllocFrames) + " battle frames (STILLBLADE_BOT_TRACE=1 shows where)")
                                .c_str());
}

} // namespace
} // namespace sb::bench

int main(int argc, char** argv) {
    int levels = 0;
    {
        sb::Engine probe(sb::Engine::Options{STILLBLADE_ASSETS_DIR, nullptr});
        levels = static_cast<int>(probe.GetAssets().Data<sb::LevelDatas>("data/LevelDatas").AvailableLevels().size());
    }
    benchmark::RegisterBenchmark("BM_BotPlaysEveryLevel", sb::bench::BM_BotPlaysEveryLevel)
        ->Arg(levels)
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
