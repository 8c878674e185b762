// The game's save file from one version to the next, and what a damaged or hand-edited one
// leaves: the message (one line, naming the file and each key), the copy kept aside, and every
// value that could be kept.
#include "platform/SaveStore.h"

#include "core/PlayerSettings.h"
#include "core/SaveKeys.h"
#include "core/SettingsKeys.h"
#include "platform/Log.h"
#include "platform/SaveStoreFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sb {
namespace {

using test::SaveStoreTest;
using Values = std::map<std::string, std::optional<int>>; // nullopt: the store has no such key

constexpr const char* Count = Tags::SaveKeys::LevelsCompletedCount;
constexpr const char* Master = Tags::SettingsKeys::MasterVolume;
// The key the test changes once a case's own checks are done. No case lists it in `kept`, so
// writing 35 to it cannot disturb an expected value.
constexpr const char* Music = Tags::SettingsKeys::MusicVolume;

struct Case {
    const char* what;
    std::string file;                  // save.json as the player's folder holds it
    std::optional<std::string> backup; // save.json.bak
    // A key left out of this map is not checked at all; to demand that a value was dropped, list
    // the key with nullopt.
    Values kept;                       // what the game starts with
    // Each piece is looked for on its own, so their order in the line does not matter.
    std::vector<std::string> message;  // pieces of the one warning; none: no warning
    bool copyKept;                     // save.json.bad holds the file as it was
    bool rewrittenAtOnce;              // save.json holds what was kept before any change
    bool writesLater;                  // a change is saved (a later version's file: never)
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Case. Without it a failing case would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

class SaveMigrationTest : public SaveStoreTest, public ::testing::WithParamInterface<Case> {};

TEST_P(SaveMigrationTest, KeepsWhatCanBeKeptAndSaysWhatCannot) {
    const Case& c = GetParam();
    WriteFile("save.json", c.file);
    if (c.backup) WriteFile("save.json.bak", *c.backup);
    const std::string path = (dir_ / "save.json").string();
    {
        // The inner block ends this store before the folder is judged for the last time and before
        // a second store opens on it.
        SaveStore store(dir_);
        // Flush stands on the left of the || so that it runs in every case, and the files read
        // below are settled. Its result is only demanded where the store may write.
        ASSERT_TRUE(store.Flush() || !c.writesLater);
        for (const auto& [key, value] : c.kept) {
            // HasKey is what tells a dropped value from a stored one; GetInt is compared only
            // where a value is expected.
            EXPECT_EQ(store.HasKey(key), value.has_value()) << key;
            if (value) EXPECT_EQ(store.GetInt(key), *value) << key;
        }
        EXPECT_EQ(store.GetInt(SaveStore::VersionKey), 2) << "in memory, always the current version";
        if (c.message.empty()) {
            EXPECT_EQ(log_.Count(LogLevel::Warning), 0);
        } else {
            // Asserted rather than expected, since the loop below takes the last warning it meets
            // as the only one.
            ASSERT_EQ(log_.Count(LogLevel::Warning), 1);
            std::string line;
            for (const auto& [level, text] : log_.Lines())
                if (level == LogLevel::Warning) line = text;
            EXPECT_EQ(line.find('\n'), std::string::npos) << line;
            for (const std::string& piece : c.message) EXPECT_NE(line.find(piece), std::string::npos) << piece << " in: " << line;
            EXPECT_NE(line.find(path), std::string::npos) << line;
        }
        // ReadFile gives an optional, so where no copy is expected the nullopt demands that there
        // is no such file.
        EXPECT_EQ(ReadFile("save.json.bad"), c.copyKept ? std::optional<std::string>(c.file) : std::nullopt);
        if (c.rewrittenAtOnce) {
            const auto json = nlohmann::json::parse(ReadFile("save.json").value());
            EXPECT_EQ(json.at("save-version"), 2);
            for (const auto& [key, value] : c.kept)
                if (value) EXPECT_EQ(json.at(key), *value) << key;
        } else if (!c.copyKept) {
            EXPECT_EQ(ReadFile("save.json"), c.file) << "read, not rewritten";
        }

        // A change: written as version 2, the file as it was becoming the backup, nothing lost.
        EXPECT_TRUE(store.SetInt(Music, 35));
        // For a later version's file SetInt above must still return true, and it is Flush that
        // reports that nothing was written.
        EXPECT_EQ(store.Flush(), c.writesLater);
    }
    // Everything after this block expects a version 2 file with the change in it, which a later
    // version's save never becomes.
    if (!c.writesLater) {
        EXPECT_EQ(ReadFile("save.json"), c.file) << "a later version's save is never written over";
        EXPECT_EQ(ReadFile("save.json.bak"), c.backup);
        EXPECT_FALSE(Exists("save.json.bad"));
        return;
    }
    const auto json = nlohmann::json::parse(ReadFile("save.json").value());
    EXPECT_EQ(json.at("save-version"), 2);
    EXPECT_EQ(json.at(Music), 35);
    // A fresh store has only the folder to go by, so this shows the kept values went through the
    // file and not just through memory.
    SaveStore reread(dir_);
    for (const auto& [key, value] : c.kept)
        if (value && key != Music) EXPECT_EQ(reread.GetInt(key), *value) << key;
    // This holds only when the change caused the first write. After a rewrite at once, the file
    // that the change replaced was already the rewritten one.
    if (!c.copyKept && !c.rewrittenAtOnce) EXPECT_EQ(ReadFile("save.json.bak"), c.file) << "the old file is the backup";
}

// `what` becomes the end of the test's name, so it must be unique and made of letters, digits or
// underscores. Values are judged one by one: in NegativeCount the count -2 is refused and the
// backup's 3 taken, while the volume 30 stays from save.json itself. In NewerVersion the backup's
// count of 8 is not used either, so the key is expected to be absent.
INSTANTIATE_TEST_SUITE_P(
    Saves, SaveMigrationTest,
    ::testing::Values(
        Case{"Version1CountOnly", "{\"levels-completed-count\": 3}", std::nullopt, {{Count, 3}}, {}, false, false, true},
        Case{"Version1WithSettings",
             "{\"levels-completed-count\": 7, \"settings-volume-master\": 40, \"settings-reduce-motion\": 1,\n"
             " \"settings-hint-bombs-shown\": 1}",
             std::nullopt,
             {{Count, 7}, {Master, 40}, {Tags::SettingsKeys::ReduceMotion, 1}, {Tags::SaveKeys::BombHintShown, 1},
              {Tags::SaveKeys::BombHintShownBefore, std::nullopt}},
             {}, false, false, true},
        Case{"Version2", "{\"levels-completed-count\": 2, \"save-version\": 2}", std::nullopt, {{Count, 2}}, {}, false, false, true},
        Case{"Empty", "", "{\"levels-completed-count\": 4}", {{Count, 4}}, {"is empty", "save.json.bad", "backup"}, true, false, true},
        Case{"Damaged", "{\"levels-completed-count\": 4, \"sett", "{\"levels-completed-count\": 3}", {{Count, 3}},
             {"not valid JSON", "save.json.bad"}, true, false, true},
        Case{"NewerVersion", "{\"save-version\": 3, \"levels-completed-count\": 9, \"stars\": [1, 2]}",
             "{\"save-version\": 3, \"levels-completed-count\": 8}", {{Count, std::nullopt}, {Master, std::nullopt}},
             {"newer version", "\"save-version\" 3", "left as it is", "saves nothing"}, false, false, false},
        Case{"WrongTypes",
             "{\"levels-completed-count\": 6, \"settings-volume-master\": \"loud\", \"settings-reduce-motion\": true}",
             std::nullopt, {{Count, 6}, {Master, std::nullopt}, {Tags::SettingsKeys::ReduceMotion, std::nullopt}},
             {"a string for \"settings-volume-master\"", "a boolean for \"settings-reduce-motion\"", "save.json.bad"}, true,
             true, true},
        Case{"NegativeCount", "{\"levels-completed-count\": -2, \"settings-volume-master\": 30}",
             "{\"levels-completed-count\": 3}", {{Count, 3}, {Master, 30}},
             {"-2 for \"levels-completed-count\"", "outside its range", "the backup", "save.json.bad"}, true, true, true},
        Case{"HugeNumber", "{\"levels-completed-count\": 99999999999, \"settings-volume-master\": 30}", std::nullopt,
             {{Count, std::nullopt}, {Master, 30}}, {"99999999999 for \"levels-completed-count\"", "out of integer range"},
             true, true, true},
        Case{"OutOfItsRange", "{\"levels-completed-count\": 2, \"settings-volume-master\": 250}", std::nullopt,
             {{Count, 2}, {Master, std::nullopt}}, {"250 for \"settings-volume-master\"", "0..100"}, true, true, true},
        Case{"UnknownNonInteger", "{\"levels-completed-count\": 2, \"notes\": \"hi\"}", std::nullopt,
             {{Count, 2}, {"notes", std::nullopt}}, {"a string for \"notes\""}, true, true, true},
        Case{"NoVersionAtAll", "{\"save-version\": \"two\", \"levels-completed-count\": 2}", std::nullopt, {{Count, 2}},
             {"\"save-version\"", "no version"}, true, true, true}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.what); });

} // namespace
} // namespace sb
