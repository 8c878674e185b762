/*
 * Checks which argument lists CommandLine::Parse accepts, what it stores from them, and how it
 * words a refusal. The larger tests walk a table: a row with an empty error must give a result,
 * any other row must give none and a message containing the row's text. Each row is parsed afresh
 * with its own error string, so rows do not depend on order. The last test looks only at the usage
 * text.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace sb {
namespace {

TEST(CommandLineTest, WindowOptionsParseAndConflictsAreRefusedWithOneLine) {
    struct Row {
        std::vector<std::string> args;
        std::string error; // empty: accepted
    };
    // The accepted rows share one set of checks, so each must name shot.png and offscreen and
    // leave out --headless.
    const Row rows[] = {
        {{"--frames", "180", "--screenshot", "shot.png", "--video-driver", "offscreen"}, ""},
        {{"--fixed-clock", "--frames", "180", "--screenshot", "shot.png", "--video-driver", "offscreen"}, ""},
        {{"--headless", "--screenshot", "shot.png"}, "drop --headless"},
        {{"--headless", "--fixed-clock"}, "--fixed-clock is for the window"},
        {{"--frames", "0", "--screenshot", "shot.png"}, "at least one frame"},
        {{"--screenshot"}, "--screenshot needs a file name"},
        {{"--video-driver"}, "--video-driver needs"},
    };
    for (const Row& r : rows) {
        std::string error;
        auto cl = CommandLine::Parse(r.args, error);
        if (r.error.empty()) {
            // ASSERT, not EXPECT: the lines after it dereference cl, which must not happen when
            // the parse was refused.
            ASSERT_TRUE(cl) << error;
            EXPECT_EQ(cl->screenshot, "shot.png");
            EXPECT_EQ(cl->videoDriver, "offscreen");
            EXPECT_FALSE(cl->headless);
            // The expected flag is read from the first argument, so an accepted row that uses
            // --fixed-clock must put it first: row one starts with --frames and expects false, row
            // two expects true.
            EXPECT_EQ(cl->fixedClock, r.args[0] == "--fixed-clock");
        } else {
            EXPECT_FALSE(cl) << r.args[0];
            // Only a fragment has to match, so the rest of the message can be reworded without
            // touching the table.
            EXPECT_NE(error.find(r.error), std::string::npos) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        }
    }
}

TEST(CommandLineTest, ToolOptionsTakeTheirValuesAndAReplayNeedsNoWindow) {
    struct Row {
        std::vector<std::string> args;
        std::string error; // empty: accepted
    };
    const Row rows[] = {
        {{"--headless", "--levels", "pack", "--record", "in.txt", "--trace", "t.jsonl"}, ""},
        {{"--headless", "--replay", "in.txt", "--trace", "t.jsonl"}, ""},
        {{"--validate", "assets"}, ""},
        {{"--replay", "in.txt"}, "add --headless"},
        {{"--headless", "--replay", "in.txt", "--record", "in.txt"}, "would overwrite"},
        {{"--levels"}, "--levels needs a folder"},
        {{"--validate"}, "--validate needs a folder"},
        {{"--record"}, "--record needs a file name"},
        {{"--headless", "--replay"}, "--replay needs a file name"},
        {{"--trace"}, "--trace needs a file name"},
        {{"--headless", "--replay", "in.txt", "--autoplay"}, "brings its own input"},
    };
    for (const Row& r : rows) {
        std::string error;
        auto cl = CommandLine::Parse(r.args, error);
        if (r.error.empty()) {
            ASSERT_TRUE(cl) << error;
        } else {
            // Labelled by the last argument, since several rows begin with the same --headless.
            EXPECT_FALSE(cl) << r.args.back();
            EXPECT_NE(error.find(r.error), std::string::npos) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        }
    }
    // The table above checks only acceptance; this parse checks that each value lands in its own
    // field, and that record stays empty when only --replay is given.
    std::string error;
    auto cl = CommandLine::Parse({"--headless", "--levels", "pack", "--replay", "in.txt", "--trace", "t.jsonl"}, error);
    ASSERT_TRUE(cl) << error;
    EXPECT_EQ(cl->levels, "pack");
    EXPECT_EQ(cl->replay, "in.txt");
    EXPECT_EQ(cl->trace, "t.jsonl");
    EXPECT_TRUE(cl->record.empty());
}

// The level author's playtester: the check of a pack, then the bot's play of it, spelt either
// way round or as the older --playtest, with as many attempts as asked within the bound.
TEST(CommandLineTest, PlayFollowsValidateAndTheAttemptsAreBounded) {
    struct Row {
        std::vector<std::string> args;
        std::string error; // empty: accepted
        bool play = false;
        // Zero can stand for "not given" because the accepted range starts at 1.
        int attempts = 0; // 0: not given
    };
    // In "--validate --play pack" the folder is not the next argument, yet pack must still be
    // taken; with nothing after --play, the folder counts as missing. Naming the same folder twice
    // passes, two different ones do not. 99999999999 does not fit a 32-bit int and must be
    // refused, not wrapped into range.
    const Row rows[] = {
        {{"--validate", "pack", "--play"}, "", true},
        {{"--validate", "--play", "pack"}, "", true},
        {{"--play", "--validate", "pack"}, "", true},
        {{"--playtest", "pack"}, "", true},
        {{"--validate", "pack"}, "", false},
        {{"--validate", "pack", "--play", "--attempts", "10"}, "", true, 10},
        {{"--playtest", "pack", "--attempts", "1"}, "", true, 1},
        {{"--playtest", "pack", "--attempts", "100"}, "", true, 100},
        {{"--playtest", "pack", "--validate", "pack"}, "", true},
        {{"--play"}, "--play needs the level pack to play: --validate DIR --play"},
        {{"--validate", "--play"}, "--validate needs a folder"},
        {{"--validate", "pack", "--attempts", "3"}, "add --play"},
        {{"--playtest", "pack", "--attempts", "0"}, "--attempts needs a whole number from 1 to 100, not '0'"},
        {{"--playtest", "pack", "--attempts", "101"}, "not '101'"},
        {{"--playtest", "pack", "--attempts", "-2"}, "not '-2'"},
        {{"--playtest", "pack", "--attempts", "5x"}, "not '5x'"},
        {{"--playtest", "pack", "--attempts", "99999999999"}, "not '99999999999'"},
        {{"--playtest", "pack", "--attempts"}, "--attempts needs a number of attempts"},
        {{"--validate", "a", "--playtest", "b"}, "names a second folder, 'b', after 'a'"},
    };
    for (const Row& r : rows) {
        std::string error;
        auto cl = CommandLine::Parse(r.args, error);
        if (r.error.empty()) {
            ASSERT_TRUE(cl) << error;
            // The --playtest rows fill validate too, so every accepted row must use the folder
            // pack.
            EXPECT_EQ(cl->validate, "pack");
            EXPECT_EQ(cl->play, r.play);
            EXPECT_EQ(cl->attempts.value_or(0), r.attempts);
        } else {
            EXPECT_FALSE(cl) << r.args.back();
            EXPECT_NE(error.find(r.error), std::string::npos) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        }
    }
}

TEST(CommandLineTest, AutoplayIsAFlagThatTakesNoValue) {
    std::string error;
    // --frames follows --autoplay directly: if the flag took a value it would swallow --frames,
    // and frames would not become 10.
    auto cl = CommandLine::Parse({"--headless", "--autoplay", "--frames", "10"}, error);
    ASSERT_TRUE(cl) << error;
    EXPECT_TRUE(cl->autoplay);
    EXPECT_EQ(cl->frames, 10);
    // An empty argument list must be accepted, with autoplay off by default.
    EXPECT_FALSE(CommandLine::Parse({}, error)->autoplay);
}

TEST(CommandLineTest, HelpListsEveryOption) {
    const std::string usage = CommandLine::Usage();
    // The list is kept by hand, so a new option is checked only once it is added here. EXPECT lets
    // one run report every option that is missing.
    for (const char* option : {"--headless", "--frames", "--fixed-clock", "--autoplay", "--screenshot", "--video-driver", "--save-dir",
                               "--assets", "--levels", "--record", "--replay", "--trace", "--validate", "--play",
                               "--attempts", "--playtest", "--help"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

} // namespace
} // namespace sb
