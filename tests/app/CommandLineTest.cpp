#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace sb {
namespace {

TEST(CommandLineTest, WindowOptionsParseAndConflictsAreRefusedWithOneLine) {
    struct Row {
        std::vector<std::string> args;
        std::string error; // empty: accepted
    };
    const Row rows[] = {
        {{"--frames", "180", "--screenshot", "shot.png", "--video-driver", "offscreen"}, ""},
        {{"--headless", "--screenshot", "shot.png"}, "drop --headless"},
        {{"--frames", "0", "--screenshot", "shot.png"}, "at least one frame"},
        {{"--screenshot"}, "--screenshot needs a file name"},
        {{"--video-driver"}, "--video-driver needs"},
    };
    for (const Row& r : rows) {
        std::string error;
        auto cl = CommandLine::Parse(r.args, error);
        if (r.error.empty()) {
            ASSERT_TRUE(cl) << error;
            EXPECT_EQ(cl->screenshot, "shot.png");
            EXPECT_EQ(cl->videoDriver, "offscreen");
            EXPECT_FALSE(cl->headless);
        } else {
            EXPECT_FALSE(cl) << r.args[0];
            EXPECT_NE(error.find(r.error), std::string::npos) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        }
    }
}

TEST(CommandLineTest, AutoplayIsAFlagThatTakesNoValue) {
    std::string error;
    auto cl = CommandLine::Parse({"--headless", "--autoplay", "--frames", "10"}, error);
    ASSERT_TRUE(cl) << error;
    EXPECT_TRUE(cl->autoplay);
    EXPECT_EQ(cl->frames, 10);
    EXPECT_FALSE(CommandLine::Parse({}, error)->autoplay);
}

TEST(CommandLineTest, HelpListsEveryOption) {
    const std::string usage = CommandLine::Usage();
    for (const char* option : {"--headless", "--frames", "--autoplay", "--screenshot", "--video-driver", "--save-dir", "--assets", "--help"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

} // namespace
} // namespace sb
