/*
 * Pins down the list helpers at their edges: indices outside the list, empty lists, random picks
 * and text joining. The three index helpers share one signature, so a single table of function
 * pointers drives them all. Random picks need a running engine, and a new engine starts the same
 * sequence again.
 */
#include "core/ListUtills.h"

#include "platform/Engine.h"

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace sb {
namespace {

// The circular variant jumps to the opposite end instead of counting round: with three elements, 7
// gives 0 and -5 gives 2, where a true wrap would give 1 for both. The remainder variant follows
// the C++ operator, so -4 of 3 gives -1, which is not a usable index. On an empty list no result
// can be used to read an element, so callers must check for emptiness first.
TEST(ListUtillsTest, IndexClamping) {
    using Clamp = int (*)(const std::vector<int>&, int);
    const std::vector<int> three{10, 20, 30}, four{1, 2, 3, 4}, empty;
    struct Case {
        const char* name;
        Clamp clamp;
        const std::vector<int>* list;
        int index;
        int expected;
    } cases[] = {
        {"clamp past end", &ListUtills::ClampIndex<std::vector<int>>, &three, 5, 2},
        {"clamp negative", &ListUtills::ClampIndex<std::vector<int>>, &three, -2, 0},
        {"clamp inside", &ListUtills::ClampIndex<std::vector<int>>, &three, 1, 1},
        {"clamp empty, negative", &ListUtills::ClampIndex<std::vector<int>>, &empty, -1, 0},
        {"clamp empty", &ListUtills::ClampIndex<std::vector<int>>, &empty, 3, -1},
        {"circle one past end", &ListUtills::ClampIndexCircle<std::vector<int>>, &three, 3, 0},
        {"circle far past end", &ListUtills::ClampIndexCircle<std::vector<int>>, &three, 7, 0},
        {"circle one before start", &ListUtills::ClampIndexCircle<std::vector<int>>, &three, -1, 2},
        {"circle far before start", &ListUtills::ClampIndexCircle<std::vector<int>>, &three, -5, 2},
        {"circle empty", &ListUtills::ClampIndexCircle<std::vector<int>>, &empty, 0, 0},
        {"circle empty, negative", &ListUtills::ClampIndexCircle<std::vector<int>>, &empty, -1, -1},
        {"remainder of count", &ListUtills::ClampIndexByRemainder<std::vector<int>>, &four, 4, 0},
        {"remainder past end", &ListUtills::ClampIndexByRemainder<std::vector<int>>, &four, 9, 1},
        {"remainder 7 of 3", &ListUtills::ClampIndexByRemainder<std::vector<int>>, &three, 7, 1},
        {"remainder keeps sign", &ListUtills::ClampIndexByRemainder<std::vector<int>>, &three, -4, -1},
        {"remainder empty", &ListUtills::ClampIndexByRemainder<std::vector<int>>, &empty, 9, 9},
    };
    for (const Case& c : cases) EXPECT_EQ(c.clamp(*c.list, c.index), c.expected) << c.name;
}

TEST(ListUtillsTest, RandomElementCoversTheListAndRepeatsPerRun) {
    const std::list<std::string> levels{"a", "b", "c"}; // enumeration order, no random access
    // Each draw builds its own engine, so both strings of 60 picks start from the same random
    // state.
    auto draw = [&] {
        Engine engine;
        std::string picks;
        for (int i = 0; i < 60; ++i) picks += ListUtills::GetRandomElement(levels);
        return picks;
    };
    const std::string first = draw();
    EXPECT_EQ(draw(), first);
    // The names are single letters, so searching the joined picks shows whether each element was
    // drawn.
    for (const char* s : {"a", "b", "c"}) EXPECT_NE(first.find(s), std::string::npos) << s;
}

TEST(ListUtillsTest, RandomElementOfAnEmptyListThrowsOutOfRange) {
    std::vector<int> empty;
    EXPECT_THROW(ListUtills::GetRandomElement(empty), std::out_of_range);
}

TEST(ListUtillsTest, JoinedString) {
    const std::vector<std::pair<std::string, float>> enemies{{"Gunner", 1.5f}, {"Blade", 2}};
    EXPECT_EQ(ListUtills::ToJoinedString(enemies, [](auto& e) { return e.first; }, ", "), "Gunner, Blade");
    EXPECT_EQ(ListUtills::ToJoinedString(enemies, [](auto& e) { return e.second; }, "|"), "1.5|2");
    EXPECT_EQ(ListUtills::ToJoinedString(std::vector<int>{}, [](int i) { return i; }, ", "), "");
    // std::vector<bool> yields temporaries rather than references to its elements, so this
    // selector takes its argument by value.
    EXPECT_EQ(ListUtills::ToJoinedString(std::vector<bool>{true, false}, [](bool b) { return b; }, " "), "true false");
}

} // namespace
} // namespace sb
