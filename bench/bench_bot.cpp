// The bot plays every built-in level once, headless, from a fresh save, the whole game loaded as
// it runs: menu, loading, battles, result screens. One iteration is one play-through; it must
// take under 10 s of wall time. The counters give the distribution of the time of one frame
// (the bot's step and the engine's), so a slow plan or a slow battle frame shows as a tail.
#include "app/bot/AutoPlayer.h"
#include "flow/LevelDatas.h"
#include "flow/LevelManager.h"
#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/SaveStore.h"
#include "platform/Services.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace sb::bench {
namespace {

constexpr double Frame = 1.0 / 60;
constexpr int FramesPerLevel = 1800; // half a minute of frames; the bot needs under ten seconds

void BM_BotPlaysEveryLevel(benchmark::State& state) {
    const int levels = static_cast<int>(state.range(0));
    std::vector<double> frameTimes;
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
            frameTimes.clear();
            for (int f = 0; f < levels * FramesPerLevel && LevelManager::CompletedLevelsCount() < levels; ++f) {
                const auto start = std::chrono::steady_clock::now();
                bot.Step();
                engine.Step(Frame);
                frameTimes.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
            }
            won = LevelManager::CompletedLevelsCount();
            frames = static_cast<long long>(frameTimes.size());
        }
        Services::SetSaveStore(nullptr);
        std::filesystem::remove_all(dir);
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    }
    if (won < levels) {
        state.SkipWithError(("the bot won " + std::to_string(won) + " of " + std::to_string(levels) + " levels").c_str());
        return;
    }
    if (wall >= 10) {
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
