// The completed-levels count as the game keeps it in the save: what a damaged count in the file
// does, where raising it stops, and what the player is told when a save is only half sure.
#include "GameFlowFixture.h"

#include "core/SaveKeys.h"
#include "platform/Log.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <climits>
#include <fstream>
#include <optional>
#include <sstream>

namespace sb::flowtest {

namespace {

namespace fs = std::filesystem;

class CompletedCount : public GameFlow {
protected:
    // Puts `files` (name, bytes) in the save folder and opens the store on them, as a start would.
    void StartWith(std::initializer_list<std::pair<const char*, std::string>> files) {
        Services::SetSaveStore(nullptr);
        saves.reset();
        fs::create_directories(saveDir);
        for (const auto& [name, bytes] : files) std::ofstream(saveDir / name, std::ios::binary) << bytes;
        saves = std::make_unique<SaveStore>(saveDir);
        Services::SetSaveStore(saves.get());
    }
    std::optional<int> CountInFile(const char* name) const {
        std::ifstream in(saveDir / name, std::ios::binary);
        if (!in) return std::nullopt;
        std::stringstream bytes;
        bytes << in.rdbuf();
        return nlohmann::json::parse(bytes.str()).at(Tags::SaveKeys::LevelsCompletedCount).get<int>();
    }
    static std::string Saved(long long count) {
        return "{\"" + std::string(Tags::SaveKeys::LevelsCompletedCount) + "\": " + std::to_string(count) + "}";
    }
    int LevelIndex() const {
        const Level* level = CurrentLevel();
        if (!level) return -1;
        const auto& levels = engine.GetAssets().Data<LevelDatas>("data/LevelDatas").AvailableLevels();
        for (size_t i = 0; i < levels.size(); ++i)
            if (levels[i]->Name() == level->GetEntity().Name()) return static_cast<int>(i);
        return -1;
    }
};

TEST_F(CompletedCount, AtIntMaxAWinKeepsTheCountThereAndTheNextLevelIsStillCreated) {
    StartWith({{"save.json", Saved(INT_MAX)}});
    StartFromMenu();
    const int expected = INT_MAX % LevelCount();
    EXPECT_EQ(LevelIndex(), expected);

    Controller()->OnWinTheGame.Raise(); // as if the exit had been entered
    EXPECT_EQ(LevelManager::CompletedLevelsCount(), INT_MAX);
    EXPECT_TRUE(saves->Flush());
    EXPECT_EQ(CountInFile("save.json"), INT_MAX);
    ASSERT_TRUE(Until([&] { return ShownName() == "ResultScreen"; }, 600));
    Click("Next");
    WaitForBattle();
    EXPECT_EQ(LevelIndex(), expected) << "the count stays, so the level comes again";
}

// A count below zero picks no level: the file holding one is damaged, moved aside, and the game
// goes on from the backup, or from the start when there is none.
TEST_F(CompletedCount, ANegativeCountInTheSaveIsADamagedSave) {
    const struct {
        const char* what;
        std::optional<int> backup;
        int level;
    } cases[] = {{"with a backup", 1, 1}, {"without one", std::nullopt, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture capture;
        fs::remove_all(saveDir);
        if (c.backup)
            StartWith({{"save.json", Saved(-1)}, {"save.json.bak", Saved(*c.backup)}});
        else
            StartWith({{"save.json", Saved(-1)}});
        EXPECT_EQ(capture.Count(LogLevel::Warning), 1);
        EXPECT_TRUE(capture.Contains(LogLevel::Warning, Tags::SaveKeys::LevelsCompletedCount));
        EXPECT_EQ(CountInFile("save.json.bad"), -1) << "kept for a bug report";
        EXPECT_EQ(LevelManager::CompletedLevelsCount(), c.level);
    }
    StartFromMenu();
    EXPECT_EQ(LevelIndex(), 0);
}

TEST_F(CompletedCount, ANegativeCountWithABackupPlaysTheBackupsLevel) {
    LogCapture capture;
    StartWith({{"save.json", Saved(-1)}, {"save.json.bak", Saved(1)}});
    StartFromMenu();
    EXPECT_EQ(LevelIndex(), 1);
}

// The new save is in place but the folder's sync failed: what is said says so, and nothing
// claims the count was lost.
TEST_F(CompletedCount, AWinWhoseFolderSyncFailsIsReportedOnce) {
    StartFromMenu();
    saves->SetFaultInjector([](SaveStage stage) { return stage == SaveStage::SyncDir ? EIO : 0; });
    LogCapture capture;
    Controller()->OnWinTheGame.Raise();
    EXPECT_EQ(LevelManager::CompletedLevelsCount(), 1);
    EXPECT_TRUE(saves->Flush());
    EXPECT_EQ(CountInFile("save.json"), 1);
    // A win writes the count and the level's records as one write: one warning that its sync
    // failed, none that the count was lost.
    EXPECT_EQ(capture.Count(LogLevel::Error), 0);
    EXPECT_EQ(capture.Count(LogLevel::Warning), 1);
    for (const auto& [level, line] : capture.Lines())
        EXPECT_NE(line.find("in place"), std::string::npos) << line;
}

} // namespace

} // namespace sb::flowtest
