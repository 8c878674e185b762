/*
 * Drives the static Pointer and Screen functions through an Engine and checks what a frame sees.
 * Calls such as Press and Move only queue events. The next engine.Step applies them in order, so
 * each test queues, steps and then reads position, flags or transitions. The down, up and
 * cancelled flags describe that one step, while the held state and the position carry over to
 * later ones.
 */
#include "platform/input/Pointer.h"

#include "platform/Engine.h"
#include "platform/input/PointerInput.h"
#include "platform/input/Screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace sb {
namespace {

// Comparing the four flags as one value also catches a flag that is set when it should not be.
struct Flags {
    bool pressed, down, up, cancelled;
    friend bool operator==(const Flags&, const Flags&) = default;
};
Flags Now() {
    return {Pointer::IsPressed(), Pointer::PressedThisFrame(), Pointer::ReleasedThisFrame(),
            Pointer::CancelledThisFrame()};
}

// Keeps only the kinds, in order, so a cancelled release looks like a plain Up here and its
// cancelled mark must be checked apart.
std::vector<PointerInput::Transition::Kind> Transitions() {
    std::vector<PointerInput::Transition::Kind> kinds;
    for (auto& t : PointerInput::Get().FrameTransitions()) kinds.push_back(t.kind);
    return kinds;
}
using K = PointerInput::Transition::Kind;

// The reads come before the Current() check, which thus shows that asking for flags and position
// creates no PointerInput.
TEST(PointerTest, AtRestWithoutInputAndNothingCreatedByReading) {
    Engine engine;
    engine.Step();
    EXPECT_EQ(Now(), (Flags{false, false, false, false}));
    EXPECT_EQ(Pointer::Position(), Vec3(0));
    EXPECT_EQ(PointerInput::Current(), nullptr);
}

TEST(PointerTest, EventsApplyAtTheNextInputStepAndFlagsLastOneFrame) {
    Engine engine;
    Pointer::Press({10, 20});
    EXPECT_FALSE(Pointer::IsPressed()); // queued, not yet applied
    engine.Step();
    EXPECT_EQ(Now(), (Flags{true, true, false, false}));
    EXPECT_EQ(Pointer::Position(), Vec3(10, 20, 0));
    engine.Step();
    EXPECT_EQ(Now(), (Flags{true, false, false, false}));
    Pointer::Move({30, 45});
    engine.Step();
    EXPECT_EQ(Pointer::Position(), Vec3(30, 45, 0));
    Pointer::Release();
    engine.Step();
    EXPECT_EQ(Now(), (Flags{false, false, true, false}));
    EXPECT_EQ(Pointer::Position(), Vec3(30, 45, 0)); // a release keeps the last position
    engine.Step();
    EXPECT_EQ(Now(), (Flags{false, false, false, false}));
}

TEST(PointerTest, ATapWithinOneFrameIsBothADownAndAnUp) {
    Engine engine;
    Pointer::Press({5, 5});
    Pointer::Release();
    engine.Step();
    // The press is already over when the step ends, so the held flag is false and only the two
    // edges tell of the tap.
    EXPECT_EQ(Now(), (Flags{false, true, true, false}));
    EXPECT_EQ(Transitions(), (std::vector<K>{K::Down, K::Up}));
}

TEST(PointerTest, CancelReleasesWithoutAClickAndStrayEventsAreDropped) {
    Engine engine;
    Pointer::Release(); // up without a down
    Pointer::Cancel();
    engine.Step();
    EXPECT_TRUE(Transitions().empty());

    Pointer::Press({1, 1});
    Pointer::Press({7, 8}); // a second press while held only moves the pointer
    engine.Step();
    EXPECT_EQ(Transitions(), (std::vector<K>{K::Down}));
    EXPECT_EQ(Pointer::Position(), Vec3(7, 8, 0));

    Pointer::Cancel();
    engine.Step();
    EXPECT_EQ(Now(), (Flags{false, false, true, true}));
    ASSERT_EQ(Transitions(), (std::vector<K>{K::Up}));
    EXPECT_TRUE(PointerInput::Get().FrameTransitions()[0].cancelled);
}

TEST(PointerTest, NonFiniteCoordinatesKeepThePreviousValue) {
    Engine engine;
    Pointer::Press({3, 4});
    // Each axis is judged alone: NAN leaves x at 3 while y becomes 9, and the infinite pair then
    // changes neither, giving (3, 9).
    Pointer::Move({NAN, 9});
    Pointer::Move({INFINITY, -INFINITY});
    engine.Step();
    EXPECT_EQ(Pointer::Position(), Vec3(3, 9, 0));
}

TEST(PointerTest, ScreenDefaultsToThePortraitWindowPerRunAndRefusesEmptySizes) {
    {
        Engine engine;
        EXPECT_EQ(Screen::Width(), 540);
        EXPECT_EQ(Screen::Height(), 960);
        // Width and height are each raised to 1, whether given as zero or negative.
        Screen::SetSize(0, -5);
        EXPECT_EQ(Screen::Width(), 1);
        EXPECT_EQ(Screen::Height(), 1);
        // Left behind on purpose: the next engine must start from 540 by 960 again.
        Screen::SetSize(1080, 1920);
    }
    Engine next;
    EXPECT_EQ(Screen::Width(), 540);
    EXPECT_EQ(Screen::Height(), 960);
}

TEST(PointerTest, WindowPixelsFlipToYUp) {
    Engine engine;
    struct Row {
        int w, h;
        Vec2 window, screen;
    };
    // Only y changes, to height minus window y: 300 becomes 660 in a 960 high window and 1620 in a
    // 1920 high one.
    for (const Row& r : {Row{540, 960, {0, 0}, {0, 960}}, Row{540, 960, {540, 960}, {540, 0}},
                         Row{540, 960, {100, 300}, {100, 660}}, Row{1080, 1920, {100, 300}, {100, 1620}}}) {
        Screen::SetSize(r.w, r.h);
        EXPECT_EQ(Pointer::FromWindowPixels(r.window.x, r.window.y), r.screen) << r.h << " " << r.window.y;
    }
}

} // namespace
} // namespace sb
