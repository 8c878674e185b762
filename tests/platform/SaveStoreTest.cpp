#include "platform/SaveStore.h"

#include "platform/Log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>

#include <sys/wait.h>
#include <unistd.h>

namespace sb {
namespace {

namespace fs = std::filesystem;

std::string ErrorText(int err)
{
    return std::error_code(err, std::generic_category()).message();
}

// A fresh folder per test, removed afterwards, with every log line captured so the tests can
// count warnings and the test output stays quiet.
class SaveStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static std::atomic<int> counter{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name)
            if (c == '/')
                c = '-';
        root_ = fs::temp_directory_path() /
                ("stillblade-savetest-" + std::to_string(::getpid()) + "-" +
                 std::to_string(counter++) + "-" + name);
        fs::remove_all(root_);
        fs::create_directories(root_);
        dir_ = root_ / "save";
    }

    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    void WriteFile(const std::string& name, const std::string& bytes)
    {
        fs::create_directories(dir_);
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }

    std::optional<std::string> ReadFile(const std::string& name) const
    {
        std::ifstream in(dir_ / name, std::ios::binary);
        if (!in)
            return std::nullopt;
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    bool Exists(const std::string& name) const { return fs::exists(dir_ / name); }

    fs::path root_;
    fs::path dir_;
    LogCapture log_;
};

TEST_F(SaveStoreTest, ValuesSurviveANewStoreOnTheSameFolder)
{
    // Keys are player-facing strings; quotes, escapes, unicode and even NUL must come back exact.
    const std::string nul("a\0b", 3);
    const std::pair<std::string, int> entries[] = {
        {"levels-completed-count", 3}, {"", 7},          {"with \"quotes\" and \\", -1},
        {"line\nbreak", INT_MAX},      {"stålblad ⚔", INT_MIN}, {nul, 42},
    };
    {
        SaveStore store(dir_);
        for (const auto& [key, value] : entries)
            ASSERT_TRUE(store.SetInt(key, value)) << key;
        EXPECT_TRUE(store.SetInt("levels-completed-count", 4)); // Overwrite, not append.
    }

    SaveStore reloaded(dir_);
    for (const auto& [key, value] : entries) {
        EXPECT_TRUE(reloaded.HasKey(key)) << key;
        EXPECT_EQ(reloaded.GetInt(key), key == "levels-completed-count" ? 4 : value) << key;
    }
    EXPECT_FALSE(reloaded.HasKey("never-set"));
    EXPECT_EQ(reloaded.GetInt("never-set", 99), 99);
    EXPECT_TRUE(log_.Lines().empty());

    // The file is the plain format other tools (and players) can read.
    const auto json = nlohmann::json::parse(ReadFile("save.json").value());
    ASSERT_TRUE(json.is_object());
    EXPECT_EQ(json.size(), std::size(entries));
    EXPECT_EQ(json.at("levels-completed-count"), 4);
}

TEST_F(SaveStoreTest, CreatesAMissingNestedFolder)
{
    dir_ = root_ / "a" / "b" / "stillblade";
    SaveStore store(dir_);
    EXPECT_TRUE(fs::is_directory(dir_));
    EXPECT_TRUE(store.SetInt("k", 1));
    EXPECT_EQ(SaveStore(dir_).GetInt("k"), 1);
}

TEST_F(SaveStoreTest, DeletedKeysStayDeleted)
{
    {
        SaveStore store(dir_);
        ASSERT_TRUE(store.SetInt("gone", 1));
        ASSERT_TRUE(store.SetInt("kept", 2));
        EXPECT_TRUE(store.DeleteKey("gone"));
        EXPECT_FALSE(store.HasKey("gone"));
        EXPECT_TRUE(store.DeleteKey("was-never-there"));
    }
    SaveStore reloaded(dir_);
    EXPECT_FALSE(reloaded.HasKey("gone"));
    EXPECT_EQ(reloaded.GetInt("kept"), 2);
}

TEST_F(SaveStoreTest, EachWriteKeepsThePreviousSaveAsBackup)
{
    {
        SaveStore store(dir_);
        ASSERT_TRUE(store.SetInt("level", 1));
        ASSERT_TRUE(store.SetInt("level", 2));
    }
    WriteFile("save.json", "{\"level\": 2"); // Damaged after the fact.

    SaveStore reloaded(dir_);
    EXPECT_EQ(reloaded.GetInt("level"), 1);
}

// An injected failure at each stage up to the rename: the write is reported and nothing changes,
// neither in the store nor in the file, and no temporary file is left behind.
struct InjectedFailure {
    SaveStage stage;
    int err;
    const char* name;
};

void PrintTo(const InjectedFailure& failure, std::ostream* out)
{
    *out << SaveStageName(failure.stage) << " fails with " << ErrorText(failure.err);
}

class SaveStoreFailureTest : public SaveStoreTest,
                             public ::testing::WithParamInterface<InjectedFailure> {};

TEST_P(SaveStoreFailureTest, KeepsTheOldValueAndReportsTheError)
{
    const InjectedFailure failure = GetParam();
    SaveStore store(dir_);
    ASSERT_TRUE(store.SetInt("level", 1));
    ASSERT_TRUE(store.SetInt("level", 2)); // Makes sure the Backup stage runs next time.
    const auto before = ReadFile("save.json");
    log_.Clear();

    store.SetFaultInjector([failure](SaveStage now) { return now == failure.stage ? failure.err : 0; });
    EXPECT_FALSE(store.SetInt("level", 3));
    EXPECT_FALSE(store.DeleteKey("level"));

    EXPECT_EQ(log_.Count(LogLevel::Warning), 2);
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, (dir_ / "save.json").string()));
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, ErrorText(failure.err)));
    EXPECT_EQ(store.GetInt("level"), 2);
    EXPECT_EQ(ReadFile("save.json"), before);
    EXPECT_FALSE(Exists("save.json.tmp"));
    EXPECT_FALSE(Exists("save.json.bak.tmp"));
    EXPECT_EQ(SaveStore(dir_).GetInt("level"), 2);

    store.SetFaultInjector({}); // The problem went away: saving works again.
    EXPECT_TRUE(store.SetInt("level", 3));
    EXPECT_EQ(SaveStore(dir_).GetInt("level"), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Stages, SaveStoreFailureTest,
    ::testing::Values(InjectedFailure{SaveStage::OpenTemp, EROFS, "ReadOnlyFilesystem"},
                      InjectedFailure{SaveStage::OpenTemp, EACCES, "FolderNotWritable"},
                      InjectedFailure{SaveStage::Write, ENOSPC, "DiskFull"},
                      InjectedFailure{SaveStage::Fsync, EIO, "FsyncIoError"},
                      InjectedFailure{SaveStage::Fsync, ENOSPC, "DiskFullOnFsync"},
                      InjectedFailure{SaveStage::Close, EIO, "CloseIoError"},
                      InjectedFailure{SaveStage::Backup, ENOSPC, "DiskFullOnBackup"},
                      InjectedFailure{SaveStage::Rename, EROFS, "ReadOnlyOnRename"}),
    [](const ::testing::TestParamInfo<InjectedFailure>& param) {
        return std::string(SaveStageName(param.param.stage)) + "_" + param.param.name;
    });

// The same guarantees when the OS really refuses, not just the hook.
TEST_F(SaveStoreTest, RealFilesystemRefusalsKeepTheOldValue)
{
    const char* obstacles[] = {"save.json.tmp", "save.json.bak.tmp", "save.json.bak"};
    for (const char* obstacle : obstacles) {
        SCOPED_TRACE(obstacle);
        fs::remove_all(dir_);
        SaveStore store(dir_);
        ASSERT_TRUE(store.SetInt("level", 1));
        // A non-empty folder where a file must go: neither unlink, open nor rename can pass it.
        fs::create_directories(dir_ / obstacle / "in-the-way");
        log_.Clear();

        EXPECT_FALSE(store.SetInt("level", 2));
        EXPECT_EQ(log_.Count(LogLevel::Warning), 1);
        EXPECT_TRUE(log_.Contains(LogLevel::Warning, (dir_ / "save.json").string()));
        EXPECT_EQ(store.GetInt("level"), 1);
        EXPECT_EQ(SaveStore(dir_).GetInt("level"), 1);
    }
}

TEST_F(SaveStoreTest, AFolderThatCannotExistStillGivesAUsableStore)
{
    WriteFile("not-a-folder", "");
    dir_ = dir_ / "not-a-folder" / "stillblade";

    SaveStore store(dir_);
    EXPECT_EQ(log_.Count(LogLevel::Warning), 1);
    EXPECT_FALSE(store.HasKey("level"));

    EXPECT_FALSE(store.SetInt("level", 1));
    EXPECT_EQ(log_.Count(LogLevel::Warning), 2);
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, (dir_ / "save.json").string()));
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, ErrorText(ENOTDIR)));
    EXPECT_FALSE(store.HasKey("level"));
}

TEST_F(SaveStoreTest, AFailedFolderSyncAfterTheRenameReportsButKeepsTheNewValue)
{
    // The new file is already in place; pretending otherwise would make the store disagree with
    // the disk. The caller still hears that durability is not confirmed.
    SaveStore store(dir_);
    ASSERT_TRUE(store.SetInt("level", 1));
    store.SetFaultInjector([](SaveStage stage) { return stage == SaveStage::SyncDir ? EIO : 0; });

    EXPECT_FALSE(store.SetInt("level", 2));
    EXPECT_EQ(log_.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, ErrorText(EIO)));
    EXPECT_EQ(store.GetInt("level"), 2);
    EXPECT_EQ(SaveStore(dir_).GetInt("level"), 2);
}

TEST_F(SaveStoreTest, AKeyThatJsonCannotHoldIsRefused)
{
    SaveStore store(dir_);
    ASSERT_TRUE(store.SetInt("level", 1));

    EXPECT_FALSE(store.SetInt("bad \xff utf-8", 2));
    EXPECT_EQ(log_.Count(LogLevel::Warning), 1);
    EXPECT_FALSE(store.HasKey("bad \xff utf-8"));

    SaveStore reloaded(dir_);
    EXPECT_EQ(reloaded.GetInt("level"), 1);
    EXPECT_EQ(log_.Count(LogLevel::Warning), 1); // The file is still valid.
}

// A real crash: a child process dies (no cleanup, no destructors) just before a stage runs.
// Whatever it left behind, the next start reads either the old or the new value, quietly.
TEST_F(SaveStoreTest, ACrashBeforeAnyStageLeavesTheOldOrTheNewValue)
{
    const struct {
        SaveStage stage;
        int expected;
        bool leavesTemp;
    } cases[] = {
        {SaveStage::OpenTemp, 2, false}, {SaveStage::Write, 2, true},  {SaveStage::Fsync, 2, true},
        {SaveStage::Close, 2, true},     {SaveStage::Backup, 2, true}, {SaveStage::Rename, 2, true},
        {SaveStage::SyncDir, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(SaveStageName(c.stage)));
        fs::remove_all(dir_);
        {
            SaveStore store(dir_);
            ASSERT_TRUE(store.SetInt("level", 1));
            ASSERT_TRUE(store.SetInt("level", 2));
        }

        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            SaveStore store(dir_);
            store.SetFaultInjector([stage = c.stage](SaveStage now) {
                if (now == stage)
                    ::_exit(0);
                return 0;
            });
            store.SetInt("level", 3);
            ::_exit(1); // The crash point was never reached.
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(Exists("save.json.tmp"), c.leavesTemp);

        log_.Clear();
        SaveStore store(dir_);
        EXPECT_EQ(store.GetInt("level"), c.expected);
        EXPECT_TRUE(log_.Lines().empty());
        EXPECT_FALSE(Exists("save.json.bad"));

        EXPECT_TRUE(store.SetInt("level", 4)); // And the leftovers do not get in the way.
        EXPECT_FALSE(Exists("save.json.tmp"));
        EXPECT_EQ(SaveStore(dir_).GetInt("level"), 4);
    }
}

TEST_F(SaveStoreTest, StaleTemporaryFilesAreIgnoredAndReplaced)
{
    {
        SaveStore store(dir_);
        ASSERT_TRUE(store.SetInt("level", 1));
        ASSERT_TRUE(store.SetInt("level", 2));
    }
    WriteFile("save.json.tmp", "{\"level\": 3}"); // Finished but never renamed.
    WriteFile("save.json.bak.tmp", "{\"lev");      // Cut off mid-write.

    SaveStore store(dir_);
    EXPECT_EQ(store.GetInt("level"), 2);
    EXPECT_TRUE(log_.Lines().empty());

    EXPECT_TRUE(store.SetInt("level", 5));
    EXPECT_FALSE(Exists("save.json.tmp"));
    EXPECT_FALSE(Exists("save.json.bak.tmp"));
    EXPECT_EQ(nlohmann::json::parse(ReadFile("save.json.bak").value()).at("level"), 2);
    EXPECT_EQ(SaveStore(dir_).GetInt("level"), 5);
}

// Every way save.json can be broken. Each gives exactly one warning that names the file, the
// broken file is kept as save.json.bad, and the backup's values are used.
TEST_F(SaveStoreTest, ACorruptSaveFallsBackToTheBackup)
{
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"truncated", "{\"level\": 3, \"gold\""},
        {"not json", "level=3\n"},
        {"array", "[1, 2]"},
        {"bare number", "3"},
        {"string value", "{\"level\": \"3\"}"},
        {"fraction", "{\"level\": 1.5}"},
        {"boolean", "{\"level\": true}"},
        {"null", "{\"level\": null}"},
        {"nested object", "{\"level\": {\"n\": 3}}"},
        {"too large", "{\"level\": 4294967296}"},
        {"too small", "{\"level\": -2147483649}"},
        {"garbage bytes", std::string("\0\xff\x01", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        WriteFile("save.json.bad", "an older bad save");
        WriteFile("save.json.bak", "{\"level\": 1, \"gold\": 10}");
        WriteFile("save.json", c.bytes);
        log_.Clear();

        SaveStore store(dir_);
        EXPECT_EQ(log_.Count(LogLevel::Warning), 1);
        EXPECT_TRUE(log_.Contains(LogLevel::Warning, (dir_ / "save.json").string()));
        EXPECT_EQ(store.GetInt("level"), 1);
        EXPECT_EQ(store.GetInt("gold"), 10);
        EXPECT_EQ(ReadFile("save.json.bad"), c.bytes);
        EXPECT_FALSE(Exists("save.json"));

        // Restarting before anything is saved again still finds the backup, and no new warning.
        EXPECT_EQ(SaveStore(dir_).GetInt("level"), 1);
        EXPECT_EQ(log_.Count(LogLevel::Warning), 1);

        // The next save recreates save.json and leaves the good backup alone.
        EXPECT_TRUE(store.SetInt("level", 2));
        SaveStore reloaded(dir_);
        EXPECT_EQ(reloaded.GetInt("level"), 2);
        EXPECT_EQ(reloaded.GetInt("gold"), 10);
        EXPECT_EQ(nlohmann::json::parse(ReadFile("save.json.bak").value()).at("level"), 1);
    }
}

TEST_F(SaveStoreTest, TheWarningSaysWhatIsWrong)
{
    WriteFile("save.json", "{\"level\": \"three\"}");
    SaveStore store(dir_);
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, "\"level\""));
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, "integer"));
}

TEST_F(SaveStoreTest, ACorruptSaveAndBackupReadAsNoProgress)
{
    WriteFile("save.json", "{\"level\": ");
    WriteFile("save.json.bak", "[]");

    SaveStore store(dir_);
    EXPECT_FALSE(store.HasKey("level"));
    EXPECT_EQ(store.GetInt("level", -1), -1);
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, (dir_ / "save.json").string()));
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, (dir_ / "save.json.bak").string()));

    EXPECT_TRUE(store.SetInt("level", 1));
    log_.Clear();
    SaveStore reloaded(dir_);
    EXPECT_EQ(reloaded.GetInt("level"), 1);
    EXPECT_TRUE(log_.Lines().empty());
}

// DefaultDir reads the environment; each case sets it and the fixture puts it back.
class SaveStoreDefaultDirTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Remember("XDG_DATA_HOME", savedXdg_);
        Remember("HOME", savedHome_);
        ::setenv("HOME", "/home/player", 1);
    }
    void TearDown() override
    {
        Restore("XDG_DATA_HOME", savedXdg_);
        Restore("HOME", savedHome_);
    }

private:
    static void Remember(const char* name, std::optional<std::string>& slot)
    {
        if (const char* value = std::getenv(name))
            slot = value;
    }
    static void Restore(const char* name, const std::optional<std::string>& slot)
    {
        if (slot)
            ::setenv(name, slot->c_str(), 1);
        else
            ::unsetenv(name);
    }
    std::optional<std::string> savedXdg_;
    std::optional<std::string> savedHome_;
};

TEST_F(SaveStoreDefaultDirTest, FollowsXdgDataHomeOnlyWhenItIsAbsolute)
{
    const fs::path fallback = "/home/player/.local/share/stillblade";
    const struct {
        const char* xdg; // nullptr: unset.
        fs::path expected;
    } cases[] = {
        {"/data/xdg", "/data/xdg/stillblade"},
        {nullptr, fallback},
        {"", fallback},
        {"relative/data", fallback},
        {"./data", fallback},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
        if (c.xdg)
            ::setenv("XDG_DATA_HOME", c.xdg, 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(SaveStore::DefaultDir(), c.expected);
    }
}

} // namespace
} // namespace sb
