// The bot plays every built-in level once, headless, from a fresh save, the whole game loaded as
// it runs: menu, loading, battles, result screens. One iteration is one play-through; it must
// take under 10 s of wall time. The counters give the distribution of the time of one frame
// (the bot's step and the engine's), so a slow plan or a slow battle frame shows as a tail, and
// of the frames of a level change: the win's frame (the one that saves) and the worst frame from
// a win to the next battle's start (result screen, loading, building the level).
// STILLBLADE_BOT_LEVELS=N plays on until N levels are won (no wall-time limit then): 367 is the
// hour of game of `stillblade --headless --autoplay --frames 216000`.
#include "app/bot/AutoPlayer.h"
#include "core/EventKeys.h"
#include "core/EventsManager.h"
#include "flow/LevelDatas.h"
#include "flow/LevelManager.h"
#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/SaveStore.h"
#include "platform/Services.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <any>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <unistd.h>
#include <vector>

namespace sb::bench {
namespace {

constexpr double Frame = 1.0 / 60;
constexpr int FramesPerLevel = 1800; // half a minute of frames; the bot needs under ten seconds

struct BattleStarts : IEventHandler {
    bool started = false;
    void OnEvent(std::string_view, std::span<const std::any>) override { started = true; }
};

void BM_BotPlaysEveryLevel(benchmark::State& state) {
    const char* asked = std::getenv("STILLBLADE_BOT_LEVELS");
    const int levels = asked ? std::max(1, std::atoi(asked)) : static_cast<int>(state.range(0));
    std::vector<double> frameTimes;
    double winWorst = 0, changeWorst = 0;
    frameTimes.reserve(static_cast<size_t>(levels * FramesPerLevel));
    int won = 0;
    long long frames = 0;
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
            engine.Scenes().LoadScene(0);
            AutoPlayer bot(engine);
            BattleStarts starts;
            EventsManager::Instance().Subscribe(EventKeys::GameLevelStarted, starts);
            frameTimes.clear();
            winWorst = changeWorst = 0;
            bool changing = false;
            for (int f = 0; f < levels * FramesPerLevel && LevelManager::CompletedLevelsCount() < levels; ++f) {
                const int wonBefore = LevelManager::CompletedLevelsCount();
                starts.started = false;
                const auto start = std::chrono::steady_clock::now();
                bot.Step();
                engine.Step(Frame);
                const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
                frameTimes.push_back(us);
                if (LevelManager::CompletedLevelsCount() != wonBefore) {
                    winWorst = std::max(winWorst, us);
                    changing = true;
                }
                if (changing) changeWorst = std::max(changeWorst, us);
                if (starts.started) changing = false;
            }
            EventsManager::Instance().Unsubscribe(EventKeys::GameLevelStarted, starts);
            won = LevelManager::CompletedLevelsCount();
            frames = static_cast<long long>(frameTimes.size());
        }
        Services::SetSaveStore(nullptr);
        saves.Flush(); // the last win's save may still be being written in the folder
        std::filesystem::remove_all(dir);
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    }
    if (won < levels) {
        state.SkipWithError(("the bot won " + std::to_string(won) + " of " + std::to_string(levels) + " levels").c_str());
        return;
    }
    if (wall >= 10 && !asked) {
        state.SkipWithError(("the play-through took " + std::to_string(wall) + " s of wall time, over 10 s").c_str());
        return;
    }
    std::sort(frameTimes.begin(), frameTimes.end());
    auto at = [&](double q) { return frameTimes[static_cast<size_t>(q * static_cast<double>(frameTimes.size() - 1))]; };
    state.counters["levels_won"] = won;
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["game_s"] = static_cast<double>(frames) * Frame;
    state.counters["frame_median_us"] = at(0.5);
    state.counters["frame_p99_us"] = at(0.99);
    state.counters["frame_worst_us"] = frameTimes.back();
    state.counters["win_frame_worst_us"] = winWorst;
    state.counters["change_frame_worst_us"] = changeWorst;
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
