/*
 * Pins down where log messages end up: on stderr by default, in a scoped capture, or in a sink the
 * caller installs. The installed sink is state shared by the tests, so a test that changes it has
 * to put the default back before it ends, through LogCapture's destructor or SetSink({}).
 */
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace sb {
namespace {

// Returns only what reaches stderr during the one call, so an empty string means that the message
// went to another sink.
std::string StderrOf(void (*logCall)(std::string_view), std::string_view message)
{
    ::testing::internal::CaptureStderr();
    logCall(message);
    return ::testing::internal::GetCapturedStderr();
}

TEST(LogTest, DefaultSinkWritesOnePrefixedLinePerMessage)
{
    const struct {
        void (*call)(std::string_view);
        const char* expected;
    } cases[] = {
        {&Log::Info, "info: loaded 3 levels\n"},
        {&Log::Warning, "warning: loaded 3 levels\n"},
        {&Log::Error, "error: loaded 3 levels\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StderrOf(c.call, "loaded 3 levels"), c.expected);
}

TEST(LogTest, CaptureRecordsLevelsAndTextInOrder)
{
    LogCapture capture;
    Log::Warning("disk nearly full");
    Log::Info("saved");
    Log::Warning("disk full");

    ASSERT_EQ(capture.Lines().size(), 3u);
    EXPECT_EQ(capture.Lines()[1], std::make_pair(LogLevel::Info, std::string("saved")));
    EXPECT_EQ(capture.Count(LogLevel::Warning), 2);
    EXPECT_EQ(capture.Count(LogLevel::Error), 0);
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "full"));
    EXPECT_FALSE(capture.Contains(LogLevel::Info, "full")); // The level must match too.
}

TEST(LogTest, CapturesNestAndPutBackWhatWasThere)
{
    {
        LogCapture outer;
        {
            LogCapture inner;
            // While inner is alive it takes the messages alone; outer must not see this one, hence
            // its single line below.
            Log::Info("to inner");
            EXPECT_EQ(inner.Lines().size(), 1u);
        }
        Log::Info("to outer");
        ASSERT_EQ(outer.Lines().size(), 1u);
        EXPECT_EQ(outer.Lines()[0].second, "to outer");
    }
    EXPECT_EQ(StderrOf(&Log::Info, "back on stderr"), "info: back on stderr\n");
}

TEST(LogTest, AnEmptySinkRestoresTheDefault)
{
    int calls = 0;
    Log::SetSink([&calls](LogLevel, std::string_view) { ++calls; });
    EXPECT_EQ(StderrOf(&Log::Error, "to the custom sink"), "");
    // The custom sink holds a reference to the local calls, so it has to be removed before this
    // test returns.
    Log::SetSink({});
    EXPECT_EQ(StderrOf(&Log::Error, "to stderr"), "error: to stderr\n");
    // Still 1 after two messages: the second no longer reached the replaced sink.
    EXPECT_EQ(calls, 1);
}

TEST(LogTest, ASinkMayReplaceItselfWhileRunning)
{
    // A one-shot sink that uninstalls itself must neither deadlock nor be destroyed mid-call.
    auto seen = std::make_shared<std::string>();
    Log::SetSink([seen](LogLevel, std::string_view message) {
        Log::SetSink({});
        *seen = std::string(message); // Still alive: the log called a copy.
    });
    Log::Warning("once");
    EXPECT_EQ(*seen, "once");
    EXPECT_EQ(StderrOf(&Log::Info, "after"), "info: after\n");
}

} // namespace
} // namespace sb
