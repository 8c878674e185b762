/*
 * Checks when coroutine routines resume, and what ends them, by stepping an engine by hand. The
 * coroutines write what they did into locals of the test, through references, and the test
 * compares those records after a known number of steps. The fixture gives each test a new engine
 * and one component that starts the routines.
 */
#include "platform/Engine.h"
#include "platform/TestComponents.h"

#include <gtest/gtest.h>

namespace sb::test {
namespace {

// Records the frame (and game time) at which each step of a routine runs.
struct Trace {
    std::vector<uint64_t> frames;
    std::vector<double> times;
    void Mark() {
        frames.push_back(Time::FrameCount());
        times.push_back(Time::GameTime());
    }
};

// Marks once before the first wait and once after each, so a run to completion leaves n + 1
// entries.
Routine WaitFrames(Trace& t, int n) {
    t.Mark();
    for (int i = 0; i < n; ++i) {
        co_await NextFrame{};
        t.Mark();
    }
}

Routine WaitGameSeconds(Trace& t, float s) {
    t.Mark();
    co_await WaitSeconds{s};
    t.Mark();
}

Routine WaitEnd(Trace& t, std::vector<std::string>& order) {
    co_await EndOfFrame{};
    t.Mark();
    order.push_back("end");
}

class Routines : public ::testing::Test {
protected:
    Engine engine;
    // Must stay declared after engine: members are initialised in declaration order, and this one
    // is created through it.
    Recorder& owner = engine.CreateEntity("Owner").AddComponent<Recorder>();
};

TEST_F(Routines, RunsToItsFirstWaitAtOnceThenOncePerFrame) {
    Trace t;
    engine.Step(); // frame 1
    owner.StartRoutine(WaitFrames(t, 3));
    EXPECT_EQ(t.frames, (std::vector<uint64_t>{1}));
    for (int i = 0; i < 5; ++i) engine.Step();
    EXPECT_EQ(t.frames, (std::vector<uint64_t>{1, 2, 3, 4}));
    EXPECT_EQ(engine.RunningRoutines(), 0u);
}

TEST_F(Routines, SecondsAreGameTimeAndNeverEndInTheStartingFrame) {
    struct Case {
        float timeScale;
        float seconds;
        uint64_t resumeFrame; // frames of 1/60 s counted from the start frame 1
    };
    for (Case c : {Case{1.0f, 0.0f, 2}, Case{1.0f, 0.1f, 7}, Case{0.5f, 0.1f, 13}, Case{1.0f, 0.5f, 31}}) {
        Engine::Current().TimeData().timeScale = c.timeScale;
        Trace t;
        // The frame counter runs on from case to case, so resume frames are counted relative to
        // this one. For example, 0.1 s at half speed takes 12 frames of 1/120 s game time, which
        // gives 1 + 12 = 13.
        const uint64_t start = Time::FrameCount() + 1;
        engine.Step();
        owner.StartRoutine(WaitGameSeconds(t, c.seconds));
        for (int i = 0; i < 60 && t.frames.size() < 2; ++i) engine.Step();
        ASSERT_EQ(t.frames.size(), 2u) << c.seconds;
        EXPECT_EQ(t.frames[1] - start + 1, c.resumeFrame) << "scale " << c.timeScale << " wait " << c.seconds;
        EXPECT_GE(t.times[1] - t.times[0], c.seconds);
    }
}

TEST_F(Routines, EndOfFrameAskedBetweenFramesMeansTheEndOfTheNextFrame) {
    Trace t;
    std::vector<std::string> order;
    engine.Step();
    owner.StartRoutine(WaitEnd(t, order));
    const uint64_t frame = Time::FrameCount();
    engine.Step();
    EXPECT_EQ(t.frames, (std::vector<uint64_t>{frame + 1}));
}

TEST_F(Routines, StopWithTheirComponentOrTheirHandle) {
    Trace byDisable, byDestroy, byHandle;
    Recorder& other = engine.CreateEntity("Other").AddComponent<Recorder>();
    engine.Step();
    // All three mark at the start and in the first step. The handle's routine is then stopped at 2
    // marks, while the other two get one more step and reach 3.
    owner.StartRoutine(WaitFrames(byDisable, 10));
    other.StartRoutine(WaitFrames(byDestroy, 10));
    RoutineHandle h = owner.StartRoutine(WaitFrames(byHandle, 10));
    engine.Step();
    owner.StopRoutine(h);
    engine.Destroy(other.GetEntity());
    engine.Step();
    owner.SetEnabled(false);
    for (int i = 0; i < 5; ++i) engine.Step();
    EXPECT_EQ(byHandle.frames.size(), 2u);
    EXPECT_EQ(byDestroy.frames.size(), 3u) << "the destroying frame still runs its routines";
    EXPECT_EQ(byDisable.frames.size(), 3u);
    EXPECT_EQ(engine.RunningRoutines(), 0u);
}

TEST_F(Routines, InactiveComponentCannotStartOne) {
    Trace t;
    owner.SetEnabled(false);
    // Even the mark before the first wait is missing, so calling the coroutine does not run its
    // body; only a successful start does.
    EXPECT_FALSE(owner.StartRoutine(WaitFrames(t, 1)));
    EXPECT_TRUE(t.frames.empty());
}

// The handle is taken by reference because it is assigned only after StartRoutine returns, when
// the first part has already run. The stop takes effect at the next wait, so the third increment
// is never reached.
Routine StopsItself(Component& c, RoutineHandle& self, int& steps) {
    ++steps;
    co_await NextFrame{};
    ++steps;
    c.StopRoutine(self);
    co_await NextFrame{};
    ++steps;
}

TEST_F(Routines, ARoutineMayStopItselfWhileRunning) {
    int steps = 0;
    RoutineHandle self;
    self = owner.StartRoutine(StopsItself(owner, self, steps));
    for (int i = 0; i < 4; ++i) engine.Step();
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(engine.RunningRoutines(), 0u);
}

Routine UntilFlag(bool& flag, int& done) {
    co_await WaitUntil{[&] { return flag; }};
    ++done;
}

TEST_F(Routines, WaitUntilChecksEveryFrameAfterTheUpdates) {
    bool flag = false;
    int done = 0;
    owner.StartRoutine(UntilFlag(flag, done));
    engine.Step();
    engine.Step();
    EXPECT_EQ(done, 0);
    // Set between steps, so the very next step must see it and finish the routine.
    flag = true;
    engine.Step();
    EXPECT_EQ(done, 1);
}

} // namespace
} // namespace sb::test
