/*
 * Steps a real engine and compares when callbacks run with when they were asked for, covering
 * frame delays, game-time delays and real-time timers. The fixture declares the engine before the
 * manager reference, because the manager is looked up while that engine is running. Frame and
 * game-time delays return routine handles that the manager stops, while real-time delays return a
 * shared timer that is stopped directly. Counters captured by reference must outlive the steps
 * that may fire them.
 */
#include "core/DelayManager.h"

#include "platform/Engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace sb {
namespace {

class DelayManagerTest : public ::testing::Test {
protected:
    Engine engine;
    DelayManager& delays = *DelayManager::Instance();
};

// Calls back from inside a frame's updates, where "the current frame" is unambiguous.
struct CallsFromUpdate : Component {
    std::function<void()> once;
    void OnUpdate() override {
        // The exchange empties the member before the call, so three steps still make only one
        // request.
        if (auto f = std::exchange(once, nullptr)) f();
    }
};

TEST_F(DelayManagerTest, FrameDelaysCallBackInTheExpectedFrame) {
    struct Case {
        const char* name;
        std::function<void(DelayManager&, DelayManager::Callback)> execute;
        uint64_t framesLater;
    };
    const Case cases[] = {
        {"one frame", [](DelayManager& d, DelayManager::Callback f) { d.ExecuteInOneFrame(std::move(f)); }, 1},
        {"end of frame", [](DelayManager& d, DelayManager::Callback f) { d.ExecuteInEndOnFrame(std::move(f)); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& caller = engine.CreateEntity("Caller").AddComponent<CallsFromUpdate>();
        engine.Step();
        uint64_t askedIn = 0, calledIn = 0;
        caller.once = [this, &c, &askedIn, &calledIn] {
            askedIn = Time::FrameCount();
            c.execute(delays, [&calledIn] { calledIn = Time::FrameCount(); });
        };
        for (int i = 0; i < 3; ++i) engine.Step();
        // Zero would mean the update never ran; the end-of-frame case would then pass with 0 == 0
        // + 0.
        EXPECT_NE(askedIn, 0u);
        EXPECT_EQ(calledIn, askedIn + c.framesLater);
    }
}

TEST_F(DelayManagerTest, ScaledDelayCountsGameTime) {
    Time::SetTimeScale(0.1f);
    int calls = 0;
    delays.ExecuteInTime(2.0f, [&] { ++calls; });
    for (int i = 0; i < 1190; ++i) engine.Step(); // 19.83 s real, 1.98 s game
    EXPECT_EQ(calls, 0);
    for (int i = 0; i < 20; ++i) engine.Step();
    EXPECT_EQ(calls, 1);
}

TEST_F(DelayManagerTest, StoppedExecuterNeverCallsBack) {
    int calls = 0;
    RoutineHandle inTime = delays.ExecuteInTime(0.5f, [&] { ++calls; });
    RoutineHandle nextFrame = delays.ExecuteInOneFrame([&] { ++calls; });
    // One step is enough for the next-frame delay but covers only 0.1 s of the 0.5 s one.
    engine.Step(0.1);
    EXPECT_EQ(calls, 1);
    delays.StopExecuter(inTime);
    delays.StopExecuter(nextFrame); // already finished: harmless
    delays.StopExecuter({});
    // Ten more steps pass the 0.5 s mark, so an unstopped delay would raise the count to 2.
    for (int i = 0; i < 10; ++i) engine.Step(0.1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(engine.RunningRoutines(), 0u);
}

TEST_F(DelayManagerTest, EmptyCallbacksJustRunOut) {
    delays.ExecuteInOneFrame({});
    delays.ExecuteInEndOnFrame({});
    delays.ExecuteInTime(0.1f, {});
    auto timer = delays.ExecuteInTimeUnscaled(0.1f, {});
    for (int i = 0; i < 3; ++i) engine.Step(0.1);
    EXPECT_FALSE(timer->IsRunning());
}

TEST_F(DelayManagerTest, UnscaledDelayRunsOnRealTimeAndStopCancelsIt) {
    // Game time stands still here, so only a timer fed with real time can reach 0.3 s.
    Time::SetTimeScale(0);
    int fired = 0, cancelled = 0;
    auto kept = delays.ExecuteInTimeUnscaled(0.3f, [&] { ++fired; });
    delays.ExecuteInTimeUnscaled(0.3f, [&] { ++cancelled; })->Stop();
    for (int i = 0; i < 4; ++i) engine.Step(0.1);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(cancelled, 0);
    // The caller's copy stays valid after completion; stopping it again changes nothing.
    kept->Stop();
    EXPECT_FALSE(kept->IsRunning());
}

TEST_F(DelayManagerTest, FinishedUnscaledTimersAreLetGo) {
    for (int i = 0; i < 5; ++i) delays.ExecuteInTimeUnscaled(0.1f, {});
    // A timer that completes leaves the list mid-pass, so its neighbour waits for the next pass.
    for (int i = 0; i < 3; ++i) engine.Step(0.2);
    // If each completion skips one neighbour, five due timers shrink to two, then one, then none.
    // Only this new one may remain.
    delays.ExecuteInTimeUnscaled(1.0f, {});
    EXPECT_EQ(delays.HeldTimers(), 1u);
}

} // namespace
} // namespace sb
