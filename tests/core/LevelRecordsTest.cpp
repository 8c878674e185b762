// Level records in the save: a folder or level name is data, so it goes into a key escaped and
// can never reach another list's or level's keys; values a hand could have put there read as
// no record.
#include "core/LevelRecords.h"

#include "platform/SaveStore.h"
#include "platform/Services.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace sb {
namespace {

// Letters, digits, '-', '_' and '.' pass through; other bytes become '%' and two uppercase hex
// digits, one byte at a time, so a two-byte UTF-8 letter gives two escapes. An empty name becomes
// a lone "%", which no other name can yield because a literal '%' turns into "%25".
TEST(LevelRecords, NamesAreEscapedIntoOneKeyPartEach) {
    const struct {
        std::string raw, part;
    } cases[] = {
        {"Level01", "Level01"},
        {"my-pack_2.1", "my-pack_2.1"},
        {"", "%"},
        {"a/levels/b", "a%2Flevels%2Fb"},
        {"%2F", "%252F"},
        {"..", ".."},
        {"with space", "with%20space"},
        {"caf\xc3\xa9", "caf%C3%A9"},
        {std::string("nul\0x", 5), "nul%00x"},
        {"\xff", "%FF"},
    };
    for (const auto& c : cases) EXPECT_EQ(LevelRecords::KeyPart(c.raw), c.part) << c.raw;
}

// The names imitate key pieces and already escaped text, the inputs most likely to collide.
TEST(LevelRecords, NoTwoListsOrLevelsShareAKey) {
    const char* names[] = {"", "a", "a/levels/b", "a%2Flevels%2Fb", "b", "levels", "levels-completed-count", "%", "b/grade"};
    std::set<std::string> keys;
    size_t made = 0;
    for (const char* pack : names) {
        const LevelRecords records(pack);
        keys.insert(records.CountKey());
        ++made;
        for (const char* level : names) {
            keys.insert(records.GradeKey(level));
            keys.insert(records.BestTimeKey(level));
            made += 2;
        }
    }
    // The set drops duplicates, so the sizes match only if all 9 * (1 + 9 * 2) = 171 keys differ.
    EXPECT_EQ(keys.size(), made);
    EXPECT_EQ(LevelRecords("").CountKey(), "levels-completed-count") << "the built-in count keeps its key";
    EXPECT_EQ(LevelRecords("").GradeKey("Level01"), "levels/Level01/grade");
    EXPECT_EQ(LevelRecords("good").BestTimeKey("A"), "packs/good/levels/A/best-time-ms");
}

TEST(LevelRecords, AValueThatCannotBeARecordReadsAsNoneAndTheNextWinMendsIt) {
    // The process id keeps concurrent runs out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("stillblade-records-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    {
        SaveStore saves(dir);
        Services::SetSaveStore(&saves);
        const LevelRecords records;
        const struct {
            // The grade alone decides whether there is a win: 0, 4 and -1 read as none, while a
            // time of -5 with grade 1 is still a win, with bestMs -1.
            int ms, grade;
            bool won;
        } cases[] = {{4000, 2, true}, {4000, 0, false}, {4000, 4, false}, {-5, 1, true}, {4000, -1, false}};
        for (const auto& c : cases) {
            ASSERT_TRUE(saves.SetInt(records.BestTimeKey("L"), c.ms));
            ASSERT_TRUE(saves.SetInt(records.GradeKey("L"), c.grade));
            const LevelRecord r = records.Read("L");
            EXPECT_EQ(r.Won(), c.won) << c.ms << " " << c.grade;
            EXPECT_EQ(r.bestMs, c.won && c.ms >= 0 ? c.ms : -1);
        }
        // The loop leaves 4000 ms with grade -1, which reads as no record, so this win starts
        // afresh.
        const RecordChange change = records.RecordWin("L", 3000, 1);
        EXPECT_TRUE(change.fasterTime);
        EXPECT_EQ(records.Read("L").bestMs, 3000);
        EXPECT_EQ(records.Read("L").grade, 1);
        // Time and grade are kept independently: 3500 loses to 3000, but 3 marks beat 1.
        const RecordChange slower = records.RecordWin("L", 3500, 3);
        EXPECT_TRUE(slower.NewBest()) << "more marks is a new best too";
        EXPECT_EQ(records.Read("L").bestMs, 3000) << "the best time stays";
        EXPECT_FALSE(records.RecordWin("L", 3000, 2).NewBest()) << "an equal time and fewer marks";
        saves.Flush();
        // The store is a local of this block, so the global pointer must be cleared before it is
        // destroyed.
        Services::SetSaveStore(nullptr);
    }
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace sb
