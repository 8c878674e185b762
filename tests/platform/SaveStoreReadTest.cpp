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
#include <optional>
#include <sstream>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Reading a damaged save: moved aside, the backup used, nothing lost.
namespace sb {
namespace {

using test::ErrorText;
using test::SaveStoreTest;
namespace fs = std::filesystem;

// A key the store knows the range of, declared as game code declares its own.
constexpr const char* kRangedKey = "savetest-ranged";
[[maybe_unused]] const bool kRangedKeyDeclared = SaveStore::DeclareRange(kRangedKey, 0, 10);

// What takes the place of save.json: bytes, or something that is not a file of bytes at all.
enum class Kind { Bytes, Fifo, LinkToDevZero, Folder };

struct BrokenSave {
    const char* what;
    std::string bytes;
    Kind kind = Kind::Bytes;
};

void PrintTo(const BrokenSave& save, std::ostream* out) { *out << save.what; }

class SaveStoreCorruptTest : public SaveStoreTest, public ::testing::WithParamInterface<BrokenSave> {
protected:
    void Make(const BrokenSave& save)
    {
        const fs::path file = dir_ / "save.json";
        switch (save.kind) {
        case Kind::Bytes: WriteFile("save.json", save.bytes); break;
        case Kind::Fifo: ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0) << ErrorText(errno); break;
        case Kind::LinkToDevZero: fs::create_symlink("/dev/zero", file); break;
        case Kind::Folder: fs::create_directories(file / "inside"); break;
        }
    }
    // save.json.bad is what save.json was (never read back for the FIFO: that would block).
    void ExpectMovedAside(const BrokenSave& save)
    {
        const fs::path bad = dir_ / "save.json.bad";
        switch (save.kind) {
        case Kind::Bytes: EXPECT_EQ(ReadFile("save.json.bad"), save.bytes); break;
        case Kind::Fifo: EXPECT_TRUE(fs::is_fifo(fs::symlink_status(bad))); break;
        case Kind::LinkToDevZero: EXPECT_TRUE(fs::is_symlink(fs::symlink_status(bad))); break;
        case Kind::Folder: EXPECT_TRUE(fs::is_directory(bad / "inside")); break;
        }
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "save.json")));
    }
};

// Every way save.json can be broken. Each gives exactly one warning that names the file, the
// broken file is kept as save.json.bad, and the backup's values are used.
TEST_P(SaveStoreCorruptTest, FallsBackToTheBackup)
{
    const BrokenSave& c = GetParam();
    WriteFile("save.json.bad", "an older bad save");
    WriteFile("save.json.bak", "{\"level\": 1, \"gold\": 10}");
    Make(c);
    log_.Clear();

    SaveStore store(dir_);
    EXPECT_EQ(log_.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, (dir_ / "save.json").string()));
    EXPECT_EQ(store.GetInt("level"), 1);
    EXPECT_EQ(store.GetInt("gold"), 10);
    ExpectMovedAside(c);

    // Restarting before anything is saved again still finds the backup, and no new warning.
    EXPECT_EQ(SaveStore(dir_).GetInt("level"), 1);
    EXPECT_EQ(log_.Count(LogLevel::Warning), 1);

    // The next save recreates save.json and leaves the good backup alone.
    EXPECT_TRUE(store.SetInt("level", 2));
    EXPECT_TRUE(store.Flush());
    SaveStore reloaded(dir_);
    EXPECT_EQ(reloaded.GetInt("level"), 2);
    EXPECT_EQ(reloaded.GetInt("gold"), 10);
    EXPECT_EQ(nlohmann::json::parse(ReadFile("save.json.bak").value()).at("level"), 1);
}

std::string Oversized()
{
    // Valid JSON, and still no save: one byte past the cap.
    std::string bytes = "{\"level\": 3}";
    bytes.resize(SaveStore::MaxFileSize + 1, ' ');
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Saves, SaveStoreCorruptTest,
    ::testing::Values(
        BrokenSave{"EmptyFile", ""}, BrokenSave{"Truncated", "{\"level\": 3, \"gold\""},
        BrokenSave{"NotJson", "level=3\n"}, BrokenSave{"Array", "[1, 2]"},
        BrokenSave{"BareNumber", "3"}, BrokenSave{"StringValue", "{\"level\": \"3\"}"},
        BrokenSave{"Fraction", "{\"level\": 1.5}"}, BrokenSave{"Boolean", "{\"level\": true}"},
        BrokenSave{"Null", "{\"level\": null}"}, BrokenSave{"NestedObject", "{\"level\": {\"n\": 3}}"},
        BrokenSave{"TooLarge", "{\"level\": 4294967296}"},
        BrokenSave{"TooSmall", "{\"level\": -2147483649}"},
        BrokenSave{"OneAboveIntMax", "{\"level\": 2147483648}"},
        BrokenSave{"GarbageBytes", std::string("\0\xff\x01", 3)},
        // Too large for a double: the parser throws out_of_range, not parse_error.
        BrokenSave{"NumberOverflowsADouble", "{\"level\": 1e400}"},
        BrokenSave{"NumberOverflowsADoubleBeforeTheObject", "1e400"},
        BrokenSave{"BelowTheDeclaredRange", "{\"savetest-ranged\": -1}"},
        BrokenSave{"AboveTheDeclaredRange", "{\"savetest-ranged\": 11}"},
        BrokenSave{"NegativeLevelsCompletedCount", "{\"levels-completed-count\": -1}"},
        BrokenSave{"LargerThanTheCap", Oversized()}, BrokenSave{"Fifo", "", Kind::Fifo},
        BrokenSave{"LinkToDevZero", "", Kind::LinkToDevZero}, BrokenSave{"Folder", "", Kind::Folder}),
    [](const ::testing::TestParamInfo<BrokenSave>& param) { return std::string(param.param.what); });

TEST_F(SaveStoreTest, AFileRightAtTheCapIsStillRead)
{
    std::string bytes = "{\"level\": 3}";
    bytes.resize(SaveStore::MaxFileSize, ' ');
    WriteFile("save.json", bytes);
    EXPECT_EQ(SaveStore(dir_).GetInt("level"), 3);
    EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(SaveStoreTest, AValueOutsideItsDeclaredRangeIsNeverWritten)
{
    SaveStore store(dir_);
    ASSERT_TRUE(store.SetInt(kRangedKey, 10));
    ASSERT_TRUE(store.Flush());
    log_.Clear();
    for (const int value : {-1, 11, INT_MIN, INT_MAX}) {
        EXPECT_FALSE(store.SetInt(kRangedKey, value)) << value;
        EXPECT_EQ(store.GetInt(kRangedKey), 10);
    }
    EXPECT_EQ(log_.Count(LogLevel::Warning), 4);
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, "\"savetest-ranged\""));
    EXPECT_EQ(SaveStore(dir_).GetInt(kRangedKey), 10);
    EXPECT_TRUE(store.SetInt("undeclared", -1)) << "keys without a range take any int";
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
    EXPECT_TRUE(store.Flush());
    log_.Clear();
    SaveStore reloaded(dir_);
    EXPECT_EQ(reloaded.GetInt("level"), 1);
    EXPECT_TRUE(log_.Lines().empty());
}

} // namespace
} // namespace sb
