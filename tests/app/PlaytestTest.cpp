// The level author's playtester, and the bot it runs: each level of a pack played on its own
// with several seeds, the bot's win rate on levels built for what it used to lose, and the seed
// that makes one run repeat and another differ.
#include "app/CommandLine.h"
#include "app/GameApp.h"
#include "app/Playtest.h"
#include "app/Trace.h"
#include "app/bot/AutoPlayer.h"
#include "app/bot/LevelReport.h"
#include "flow/LevelDatas.h"
#include "periphery/PingPongMover.h"
#include "platform/Entity.h"
#include "platform/Time.h"
#include "platform/Transform.h"
#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/SaveStore.h"
#include "platform/Services.h"
#include "platform/render/NullRenderer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>

namespace sb {
namespace {

namespace fs = std::filesystem;

const fs::path Packs = fs::path(STILLBLADE_TEST_DATA) / "levelpack";

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class Playtest : public ::testing::Test {
protected:
    Playtest() : dir(fs::temp_directory_path() / ("stillblade-playtest-test-" + std::to_string(::getpid()))) {
        dir /= ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Playtest() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(Playtest, APackWithALevelThatCannotBeWonNamesItAndFails) {
    std::ostringstream report;
    EXPECT_EQ(PlaytestLevelPack(Packs / "playtest", report), 1);
    const std::string text = report.str();
    EXPECT_NE(text.find("B_NoEnemies.json: /children: no enemy in the level"), std::string::npos) << text;
    EXPECT_NE(text.find("B_NoEnemies.json: never won: not played, 1 problem above\n"), std::string::npos) << text;
    for (int seed = 0; seed < 5; ++seed)
        EXPECT_TRUE(std::regex_search(text, std::regex("A_Fair.json: seed " + std::to_string(seed) + ": won in [0-9]+\\.[0-9] s\n")))
            << text;
    EXPECT_TRUE(std::regex_search(text, std::regex("A_Fair.json: always won 5 of 5, mean [0-9]+\\.[0-9] s\n"))) << text;
    EXPECT_NE(text.find(": 1 never won\n"), std::string::npos) << text;
}

TEST_F(Playtest, AFairPackPassesAndAnAssetsFolderIsRefused) {
    std::ostringstream good;
    EXPECT_EQ(PlaytestLevelPack(Packs / "good", good), 0) << good.str();
    EXPECT_NE(good.str().find(": every level won\n"), std::string::npos) << good.str();

    std::ostringstream assets;
    EXPECT_EQ(PlaytestLevelPack(STILLBLADE_ASSETS_DIR, assets), 1);
    EXPECT_NE(assets.str().find("not a level pack"), std::string::npos) << assets.str();
}

// The command line runs the playtester as it is spelt, with the attempts it asks for.
TEST_F(Playtest, TheCommandLinePlaysThePackAsOftenAsAsked) {
    fs::copy_file(Packs / "playtest" / "A_Fair.json", dir / "A_Fair.json");
    struct Row {
        std::vector<std::string> args;
        int attempts;
    };
    const std::string pack = dir.string();
    const Row rows[] = {
        {{"--validate", pack, "--play", "--attempts", "2"}, 2},
        {{"--validate", "--play", pack}, PlaytestSettings{}.attempts},
        {{"--playtest", pack, "--attempts", "1"}, 1},
    };
    for (const Row& r : rows) {
        std::string error;
        const std::optional<CommandLine> options = CommandLine::Parse(r.args, error);
        ASSERT_TRUE(options) << error;
        std::ostringstream out;
        std::streambuf* was = std::cout.rdbuf(out.rdbuf());
        const int code = RunGame(*options);
        std::cout.rdbuf(was);
        const std::string text = out.str();
        EXPECT_EQ(code, 0) << text;
        const std::string verdict = "A_Fair.json: always won " + std::to_string(r.attempts) + " of " + std::to_string(r.attempts);
        EXPECT_NE(text.find(verdict), std::string::npos) << text;
        EXPECT_EQ(text.find("seed " + std::to_string(r.attempts) + ":"), std::string::npos) << "one seed per attempt";
    }
    // Without --play the pack is only checked.
    std::string error;
    const std::optional<CommandLine> check = CommandLine::Parse({"--validate", pack}, error);
    ASSERT_TRUE(check) << error;
    std::ostringstream out;
    std::streambuf* was = std::cout.rdbuf(out.rdbuf());
    EXPECT_EQ(RunGame(*check), 0);
    std::cout.rdbuf(was);
    EXPECT_EQ(out.str().find("seed 0"), std::string::npos) << out.str();
}

TEST_F(Playtest, ALossNamesWhatKilledThePlayer) {
    // Six swordsmen walk in on the player from every side: more than one dash can answer.
    fs::copy_file(Packs / "lost" / "Surrounded.json", dir / "Surrounded.json");
    std::ostringstream report;
    PlaytestSettings one;
    one.attempts = 1;
    EXPECT_EQ(PlaytestLevelPack(dir, report, one), 1);
    const std::string text = report.str();
    EXPECT_TRUE(std::regex_search(
        text, std::regex("Surrounded.json: seed 0: lost after [0-9]+\\.[0-9] s, killed by 'Swordsman[1-6]' \\(swordsman\\)\n")))
        << text;
    EXPECT_TRUE(std::regex_search(
        text, std::regex("Surrounded.json: never won in 1 attempts; lost to 'Swordsman[1-6]' \\(swordsman\\) 1 time\n")))
        << text;
}

// The bot's win rate over ten seeds on levels built for what it used to lose; docs/performance.md
// records the rates, and the rates of the bot before (the last two were built to be lost by it:
// 3 of 10 and 1 of 10).
struct Weakness {
    const char* level;
    int atLeast; // wins of 10, as measured
};
std::ostream& operator<<(std::ostream& o, const Weakness& w) { return o << w.level; }

class BotWinRate : public Playtest, public ::testing::WithParamInterface<Weakness> {};

TEST_P(BotWinRate, OverTenSeeds) {
    const Weakness w = GetParam();
    fs::copy_file(Packs / "weak" / (std::string(w.level) + ".json"), dir / (std::string(w.level) + ".json"));
    std::ostringstream report;
    PlaytestSettings ten;
    ten.attempts = 10;
    PlaytestLevelPack(dir, report, ten);
    std::smatch m;
    const std::string text = report.str();
    int won = 0;
    if (std::regex_search(text, m, std::regex("won ([0-9]+) of 10"))) won = std::stoi(m[1]);
    std::printf("%s: the bot won %d of 10\n", w.level, won);
    EXPECT_GE(won, w.atLeast) << text;
}

INSTANTIATE_TEST_SUITE_P(Levels, BotWinRate,
                         ::testing::Values(Weakness{"SwordsmanWalksIn", 10}, Weakness{"GunnersBehindLowWalls", 10},
                                           Weakness{"HazardAcrossTheLane", 10}, Weakness{"CrowdOfTwelve", 7},
                                           Weakness{"TwoSweepersThreeBlades", 10},
                                           Weakness{"GunnersBehindLowWallsFlanked", 8}),
                         [](const auto& info) { return std::string(info.param.level); });

// Runs `play` (given the engine) on one level of the weak pack alone, from a fresh save in `saves`.
template <class Play>
void OnWeakLevel(const fs::path& saves, const char* level, Play&& play) {
    Engine engine(Engine::Options{STILLBLADE_ASSETS_DIR, nullptr});
    engine.AddSystem<NullRenderer>();
    Assets& assets = engine.GetAssets();
    assets.Mount("pack", Packs / "weak");
    assets.Data<LevelDatas>("data/LevelDatas").availableLevels = {Ref<Entity>(&assets.Template(std::string("pack/") + level))};
    SaveStore store(saves);
    Services::SetSaveStore(&store);
    engine.Scenes().LoadScene(0);
    play(engine);
    Services::SetSaveStore(nullptr);
}

// One autoplay run on a level of the weak pack, with the frame trace written to `trace`.
struct TracedRun {
    std::string report;
    uint32_t seed = 0;
};
TracedRun PlayTraced(const fs::path& dir, const char* level, uint32_t seed, const fs::path& trace, int frames) {
    TracedRun run;
    OnWeakLevel(dir / ("save-" + trace.filename().string()), level, [&](Engine& engine) {
        std::ostringstream out;
        {
            FrameTrace tracer(engine, trace);
            LevelReport report(out);
            AutoPlayer bot(engine, seed);
            for (int f = 0; f < frames; ++f) {
                report.Step();
                bot.Step();
                engine.Step(1.0 / 60);
                tracer.WriteFrame();
            }
            run.seed = bot.Seed();
        }
        run.report = out.str();
    });
    return run;
}

// A plan turns a dash away once the most it could still score cannot beat the best so far, and
// steps a swordsman only while it may come near: on the levels of swordsmen walking in, crowds
// and flanks, over two seeds, every pick must be the one the whole work picks, to the bit.
TEST_F(Playtest, NoBoundOfAPlanTurnsAwayTheDashTheWholeWorkWouldPickAmongSwordsmen) {
    for (const char* level : {"SwordsmanWalksIn", "TwoSweepersThreeBlades", "CrowdOfTwelve", "GunnersBehindLowWallsFlanked"})
        for (uint32_t seed : {0u, 1u})
            OnWeakLevel(dir / ("save-" + std::string(level) + std::to_string(seed)), level, [&](Engine& engine) {
                AutoPlayer bot(engine, seed);
                bot.CheckBounds(true);
                for (int f = 0; f < 60 * 30; ++f) {
                    bot.Step();
                    engine.Step(1.0 / 60);
                }
                EXPECT_GT(bot.PlansChecked(), 3) << level << " seed " << seed;
                EXPECT_EQ(bot.BoundMismatches(), 0) << level << " seed " << seed << ", of " << bot.PlansChecked() << " plans";
            });
}

TEST_F(Playtest, TheSameSeedPlaysTheSameRunAndAnotherSeedAnother) {
    const TracedRun a = PlayTraced(dir, "SwordsmanWalksIn", 3, dir / "a", 1500);
    const TracedRun b = PlayTraced(dir, "SwordsmanWalksIn", 3, dir / "b", 1500);
    const TracedRun c = PlayTraced(dir, "SwordsmanWalksIn", 4, dir / "c", 1500);
    const TracedRun plain = PlayTraced(dir, "SwordsmanWalksIn", 0, dir / "plain", 1500);
    const std::string ta = ReadAll(dir / "a"), tb = ReadAll(dir / "b"), tc = ReadAll(dir / "c"), tp = ReadAll(dir / "plain");
    EXPECT_EQ(ta, tb) << "the same seed, bit for bit";
    EXPECT_NE(ta, tc) << "another seed plays another game";
    EXPECT_NE(ta.find("\"botSeed\":3,"), std::string::npos) << "the trace names the seed";
    EXPECT_EQ(tp.find("\"botSeed\""), std::string::npos) << "seed 0 leaves the trace as it was";
    EXPECT_TRUE(std::regex_search(a.report, std::regex("^level [0-9]+ (won|lost) [0-9]+\\.[0-9] s seed 3\n"))) << a.report;
    EXPECT_TRUE(std::regex_search(plain.report, std::regex("^level [0-9]+ (won|lost) [0-9]+\\.[0-9] s\n"))) << plain.report;
}

TEST_F(Playtest, ALostLevelMovesTheSeedOn) {
    const fs::path pack = Packs / "lost";
    Engine engine(Engine::Options{STILLBLADE_ASSETS_DIR, nullptr});
    engine.AddSystem<NullRenderer>();
    Assets& assets = engine.GetAssets();
    assets.Mount("pack", pack);
    assets.Data<LevelDatas>("data/LevelDatas").availableLevels = {Ref<Entity>(&assets.Template("pack/Surrounded"))};
    SaveStore store(dir / "save");
    Services::SetSaveStore(&store);
    engine.Scenes().LoadScene(0);
    std::ostringstream out;
    {
        LevelReport report(out);
        AutoPlayer bot(engine);
        for (int f = 0; f < 60 * 40 && report.Lost() == 0; ++f) {
            report.Step();
            bot.Step();
            engine.Step(1.0 / 60);
        }
        ASSERT_GE(report.Lost(), 1) << out.str();
        EXPECT_EQ(bot.Losses(), report.Lost());
        EXPECT_EQ(bot.Seed(), static_cast<uint32_t>(report.Lost())) << "one seed on per loss";
    }
    Services::SetSaveStore(nullptr);
}

// The bot foresees a back-and-forth hazard with the mover's own rule: where the rule says the
// entity stands after the time the mover has run is where the mover put it, to the bit, and the
// rule a number of physics steps on is where the mover goes.
TEST(HazardForesight, TheMoversRuleIsWhereTheMoverGoes) {
    Engine engine(Engine::Options{STILLBLADE_ASSETS_DIR, nullptr});
    Entity& e = engine.CreateEntity("Sweeper");
    e.SetActive(false);
    e.GetTransform().SetLocalPosition({-3, 0.5f, 2});
    PingPongMover& mover = e.AddComponent<PingPongMover>();
    mover.offset = {6, 0, 1};
    mover.period = 3;
    e.SetActive(true);
    engine.Step(1.0 / 60);
    const float step = Time::PhysicsStep();
    const double from = mover.Elapsed();
    std::vector<Vec3> foreseen;
    for (int k = 0; k < 150; ++k)
        foreseen.push_back(PingPongMover::LocalPositionAt(mover.StartPosition(), mover.offset, mover.period, from + k * step));
    for (int f = 0; f < 240; ++f) {
        engine.Step(1.0 / 60);
        const Vec3 at = e.GetTransform().LocalPosition();
        ASSERT_EQ(at, PingPongMover::LocalPositionAt(mover.StartPosition(), mover.offset, mover.period, mover.Elapsed()))
            << "frame " << f;
        const double k = (mover.Elapsed() - from) / step;
        const size_t i = static_cast<size_t>(k + 0.5);
        if (i < foreseen.size()) EXPECT_LT(glm::length(at - foreseen[i]), 1e-3f) << "frame " << f;
    }
    EXPECT_GT(mover.Elapsed() - from, 2.0) << "a good part of the way there and back";
}

} // namespace
} // namespace sb
