#include "platform/SaveStore.h"

#include "SaveStoreFixture.h"
#include "platform/Log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sb {
namespace {

using test::ErrorText;
using test::SaveStoreTest;
namespace fs = std::filesystem;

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

    // The file is the plain format other tools (and players) can read, with its version.
    const auto json = nlohmann::json::parse(ReadFile("save.json").value());
    ASSERT_TRUE(json.is_object());
    EXPECT_EQ(json.size(), std::size(entries) + 1);
    EXPECT_EQ(json.at("levels-completed-count"), 4);
    EXPECT_EQ(json.at("save-version"), 2);
}

TEST_F(SaveStoreTest, CreatesAMissingNestedFolder)
{
    dir_ = root_ / "a" / "b" / "stillblade";
    SaveStore store(dir_);
    EXPECT_TRUE(fs::is_directory(dir_));
    EXPECT_TRUE(store.SetInt("k", 1));
    EXPECT_TRUE(store.Flush());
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
        ASSERT_TRUE(store.Flush()); // Two writes, not one: changes that queue up are written together.
        ASSERT_TRUE(store.SetInt("level", 2));
    }
    WriteFile("save.json", "{\"level\": 2"); // Damaged after the fact.

    SaveStore reloaded(dir_);
    EXPECT_EQ(reloaded.GetInt("level"), 1);
}

// An injected failure at each stage up to the rename: the write is reported and nothing changes,
// neither in the store nor in the file, and no temporary file is left behind.
// The browser keeps its saves in IndexedDB and the store's files are a copy in memory: the
// platform copies them over after each write, so it must hear of every write that reached the
// files, once, after the files hold its outcome.
// A batch's changes are in memory at once and reach the files as one write when the outermost
// batch closes; one that changes nothing (a refused value, an absent key) writes nothing. Run on
// the caller's thread, so each write is over before the call that makes it returns.
TEST_F(SaveStoreTest, ABatchOfChangesIsOneWriteWhenItsOutermostBatchCloses)
{
    static const bool declared = SaveStore::DeclareRange("batch-ranged", 0, 10);
    ASSERT_TRUE(declared);
    SaveStore store(dir_, {}, SaveWriter::Mode::Inline);
    int writes = 0;
    store.SetAfterWrite([&](bool saved) {
        EXPECT_TRUE(saved);
        ++writes;
    });
    {
        const SaveStore::Batch outer(&store);
        ASSERT_TRUE(store.SetInt("count", 4));
        {
            const SaveStore::Batch inner(&store);
            ASSERT_TRUE(store.SetInt("best", 1234));
            ASSERT_TRUE(store.DeleteKey("never-there"));
        }
        ASSERT_TRUE(store.SetInt("grade", 3));
        EXPECT_EQ(store.GetInt("best"), 1234) << "the game reads its changes at once";
        EXPECT_EQ(writes, 0) << "nothing is written while a batch is open";
        EXPECT_FALSE(ReadFile("save.json").has_value());
    }
    EXPECT_EQ(writes, 1);
    SaveStore reread(dir_);
    EXPECT_EQ(reread.GetInt("count"), 4);
    EXPECT_EQ(reread.GetInt("best"), 1234);
    EXPECT_EQ(reread.GetInt("grade"), 3);

    {
        const SaveStore::Batch quiet(&store);
        EXPECT_FALSE(store.SetInt("batch-ranged", 11)); // out of its range: refused
        EXPECT_TRUE(store.DeleteKey("never-there"));
    }
    EXPECT_EQ(writes, 1) << "a batch that changed nothing writes nothing";
    const SaveStore::Batch none(nullptr); // no store: nothing to hold
}

TEST_F(SaveStoreTest, EveryWriteThatReachesTheFilesIsReportedAfterItIsThere)
{
    static const bool declared = SaveStore::DeclareRange("after-write-ranged", 0, 10);
    ASSERT_TRUE(declared);
    SaveStore store(dir_);
    ASSERT_TRUE(store.SetInt("level", 1));
    ASSERT_TRUE(store.Flush());
    struct Heard {
        bool saved;
        std::optional<std::string> file;
    };
    std::vector<Heard> heard;
    store.SetAfterWrite([&](bool saved) { heard.push_back({saved, ReadFile("save.json")}); });

    struct Step {
        const char* what;
        std::function<bool()> write;
        bool calls;
        bool saved;
        const char* fileHolds; // what save.json holds when the hook runs
    };
    const Step steps[] = {
        {"a saved value", [&] { return store.SetInt("level", 2) && store.Flush(); }, true, true, "\"level\": 2"},
        {"a failed write", [&] {
             store.SetFaultInjector([](SaveStage s) { return s == SaveStage::Rename ? EIO : 0; });
             const bool ok = store.SetInt("level", 3) && store.Flush();
             store.SetFaultInjector({});
             return ok;
         }, true, false, "\"level\": 2"},
        {"a value out of its range", [&] { return store.SetInt("after-write-ranged", 11); }, false, false, nullptr},
        {"removing an absent key", [&] { return store.DeleteKey("never-there"); }, false, true, nullptr},
        {"removing a key", [&] { return store.DeleteKey("level") && store.Flush(); }, true, true, "{"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        heard.clear();
        EXPECT_EQ(step.write(), step.saved);
        ASSERT_EQ(heard.size(), step.calls ? 1u : 0u);
        if (!step.calls)
            continue;
        EXPECT_EQ(heard[0].saved, step.saved);
        ASSERT_TRUE(heard[0].file.has_value());
        EXPECT_NE(heard[0].file->find(step.fileHolds), std::string::npos) << *heard[0].file;
    }
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard.back().file->find("level"), std::string::npos) << "the removal is in the file when heard";
}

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
    ASSERT_TRUE(store.Flush());
    const auto before = ReadFile("save.json");
    log_.Clear();

    store.SetFaultInjector([failure](SaveStage now) { return now == failure.stage ? failure.err : 0; });
    EXPECT_TRUE(store.SetInt("level", 3)) << "accepted: the value is in range";
    EXPECT_FALSE(store.Flush());
    EXPECT_TRUE(store.DeleteKey("level"));
    EXPECT_FALSE(store.Flush());

    EXPECT_EQ(log_.Count(LogLevel::Warning), 2);
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, (dir_ / "save.json").string()));
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, ErrorText(failure.err)));
    EXPECT_FALSE(store.HasKey("level")) << "the game's truth is in memory, whatever the disk did";
    EXPECT_EQ(ReadFile("save.json"), before);
    EXPECT_FALSE(Exists("save.json.tmp"));
    EXPECT_FALSE(Exists("save.json.bak.tmp"));
    EXPECT_EQ(SaveStore(dir_).GetInt("level"), 2);

    store.SetFaultInjector({}); // The problem went away: saving works again.
    EXPECT_TRUE(store.SetInt("level", 3));
    EXPECT_TRUE(store.Flush());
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
        ASSERT_TRUE(store.Flush());
        // A non-empty folder where a file must go: neither unlink, open nor rename can pass it.
        fs::create_directories(dir_ / obstacle / "in-the-way");
        log_.Clear();

        EXPECT_TRUE(store.SetInt("level", 2));
        EXPECT_FALSE(store.Flush());
        EXPECT_EQ(log_.Count(LogLevel::Warning), 1);
        EXPECT_TRUE(log_.Contains(LogLevel::Warning, (dir_ / "save.json").string()));
        EXPECT_EQ(store.GetInt("level"), 2) << "the game's truth is in memory, whatever the disk did";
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

    EXPECT_TRUE(store.SetInt("level", 1));
    EXPECT_FALSE(store.Flush());
    EXPECT_EQ(log_.Count(LogLevel::Warning), 2);
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, (dir_ / "save.json").string()));
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, ErrorText(ENOTDIR)));
    EXPECT_EQ(store.GetInt("level"), 1) << "the run keeps the value in memory";
    EXPECT_FALSE(SaveStore(dir_).HasKey("level"));
}

TEST_F(SaveStoreTest, AFailedFolderSyncAfterTheRenameSaysOnceThatTheNewSaveIsInPlace)
{
    // The new file is already in place; pretending otherwise would make the store disagree with
    // the disk, and a caller told "failed" would report a save that happened as lost. The one
    // warning says what is uncertain: only the durability.
    SaveStore store(dir_);
    ASSERT_TRUE(store.SetInt("level", 1));
    store.SetFaultInjector([](SaveStage stage) { return stage == SaveStage::SyncDir ? EIO : 0; });

    EXPECT_TRUE(store.SetInt("level", 2));
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(log_.Count(LogLevel::Warning), 1);
    EXPECT_EQ(log_.Lines().size(), 1u);
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, ErrorText(EIO)));
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, "in place"));
    EXPECT_EQ(store.GetInt("level"), 2);
    EXPECT_EQ(SaveStore(dir_).GetInt("level"), 2);
}

// Reading save.json fails with an OS error: it may well be a good save behind a passing fault,
// so it is never moved aside or replaced; a fault that passes at once costs nothing.
struct ReadFault {
    SaveReadStage stage;
    int err;
    const char* name;
};

void PrintTo(const ReadFault& fault, std::ostream* out)
{
    *out << SaveReadStageName(fault.stage) << " fails with " << ErrorText(fault.err);
}

class SaveStoreReadFaultTest : public SaveStoreTest, public ::testing::WithParamInterface<ReadFault> {
protected:
    void SetUp() override
    {
        SaveStoreTest::SetUp();
        WriteFile("save.json", "{\"level\": 2}");
        WriteFile("save.json.bak", "{\"level\": 1}");
        mainBytes_ = ReadFile("save.json").value();
    }
    // Fails the parameter's step of reading save.json (never the backup) the next
    // `failuresLeft_` times; -1: every time.
    SaveStore::ReadFaultInjector Faults()
    {
        return [this, fault = GetParam()](SaveReadStage stage, const fs::path& file) {
            if (stage != fault.stage || file.filename() != "save.json" || failuresLeft_ == 0)
                return 0;
            if (failuresLeft_ > 0)
                --failuresLeft_;
            return fault.err;
        };
    }
    void ExpectSaveUntouched()
    {
        EXPECT_EQ(ReadFile("save.json"), mainBytes_);
        EXPECT_FALSE(Exists("save.json.bad"));
    }
    int BackupLevel() const { return nlohmann::json::parse(ReadFile("save.json.bak").value()).at("level"); }

    int failuresLeft_ = 0;
    std::string mainBytes_;
};

TEST_P(SaveStoreReadFaultTest, OneFailureIsRetriedAndTheSaveIsUsed)
{
    failuresLeft_ = 1;
    SaveStore store(dir_, Faults());
    EXPECT_EQ(failuresLeft_, 0) << "the fault was met";
    EXPECT_EQ(store.GetInt("level"), 2);
    EXPECT_TRUE(log_.Lines().empty());
    ExpectSaveUntouched();

    EXPECT_TRUE(store.SetInt("level", 3));
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(BackupLevel(), 2);
}

TEST_P(SaveStoreReadFaultTest, APersistentFailurePlaysFromTheBackupAndLeavesTheSaveInPlace)
{
    failuresLeft_ = -1;
    SaveStore store(dir_, Faults());
    EXPECT_EQ(store.GetInt("level"), 1);
    EXPECT_EQ(log_.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, (dir_ / "save.json").string()));
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, ErrorText(GetParam().err)));
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, "left as it is"));
    ExpectSaveUntouched();

    // Saving while save.json still cannot be read: it stays, the new save goes to the backup
    // (no older than what was there: the values in play came from it), one warning says so.
    log_.Clear();
    EXPECT_TRUE(store.SetInt("level", 5));
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(store.GetInt("level"), 5);
    EXPECT_EQ(log_.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, "left as it is"));
    ExpectSaveUntouched();
    EXPECT_EQ(BackupLevel(), 5);
    EXPECT_FALSE(Exists("save.json.bak.tmp"));

    // A start that still cannot read save.json finds what was saved...
    EXPECT_EQ(SaveStore(dir_, Faults()).GetInt("level"), 5);
    ExpectSaveUntouched();
    // ...and once the fault is gone, save.json is read as it always was.
    failuresLeft_ = 0;
    EXPECT_EQ(SaveStore(dir_, Faults()).GetInt("level"), 2);
}

TEST_P(SaveStoreReadFaultTest, AFaultGoneByTheNextSaveKeepsTheSaveAsTheBackup)
{
    failuresLeft_ = -1;
    SaveStore store(dir_, Faults());
    ASSERT_EQ(store.GetInt("level"), 1);
    failuresLeft_ = 0;

    // save.json is read again before it is replaced: its values become the backup, not the
    // older backup's.
    EXPECT_TRUE(store.SetInt("level", 5));
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(BackupLevel(), 2);
    EXPECT_EQ(SaveStore(dir_).GetInt("level"), 5);
    EXPECT_FALSE(Exists("save.json.bad"));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SaveStoreReadFaultTest,
    ::testing::Values(ReadFault{SaveReadStage::Open, EIO, "IoError"},
                      ReadFault{SaveReadStage::Open, EACCES, "NoPermission"},
                      ReadFault{SaveReadStage::Open, EMFILE, "NoDescriptorLeft"},
                      ReadFault{SaveReadStage::Read, EIO, "IoError"},
                      ReadFault{SaveReadStage::Read, EACCES, "NoPermission"}),
    [](const ::testing::TestParamInfo<ReadFault>& param) {
        return std::string(SaveReadStageName(param.param.stage)) + "_" + param.param.name;
    });

TEST_F(SaveStoreTest, WhenNeitherTheSaveNorTheBackupCanBeReadNothingIsReplaced)
{
    WriteFile("save.json", "{\"level\": 2}");
    WriteFile("save.json.bak", "{\"level\": 1}");
    SaveStore store(dir_, [](SaveReadStage, const fs::path&) { return EIO; });
    EXPECT_FALSE(store.HasKey("level"));
    EXPECT_EQ(log_.Count(LogLevel::Warning), 2);

    EXPECT_TRUE(store.SetInt("level", 1));
    EXPECT_FALSE(store.Flush());
    EXPECT_EQ(log_.Count(LogLevel::Warning), 3);
    EXPECT_EQ(ReadFile("save.json"), "{\"level\": 2}");
    EXPECT_EQ(ReadFile("save.json.bak"), "{\"level\": 1}");
    EXPECT_FALSE(Exists("save.json.bad"));
    EXPECT_EQ(SaveStore(dir_).GetInt("level"), 2);
}

TEST_F(SaveStoreTest, AKeyThatJsonCannotHoldIsRefused)
{
    SaveStore store(dir_);
    ASSERT_TRUE(store.SetInt("level", 1));
    ASSERT_TRUE(store.Flush());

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
            store.Flush();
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
        EXPECT_TRUE(store.Flush());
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
    EXPECT_TRUE(store.Flush());
    EXPECT_FALSE(Exists("save.json.tmp"));
    EXPECT_FALSE(Exists("save.json.bak.tmp"));
    EXPECT_EQ(nlohmann::json::parse(ReadFile("save.json.bak").value()).at("level"), 2);
    EXPECT_EQ(SaveStore(dir_).GetInt("level"), 5);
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
