/*
 * Steps an engine by chosen frame lengths and checks what registered objects and timers receive
 * from the shared updater. Each step runs a scaled pass, whose deltas are multiplied by the time
 * scale, and an unscaled pass, whose deltas are not. Timers are clients of the same two lists:
 * starting one adds it, while stopping, completing or destroying it takes it out. The list counts
 * therefore show whether a timer left an entry behind.
 */
#include "core/CustomUpdater.h"
#include "core/Timer.h"
#include "core/UnscaledTimer.h"

#include "platform/Engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sb {
namespace {

// Records every delta it is given and runs an optional action after recording.
struct Recorder : ICustomUpdate {
    void CustomUpdate(float deltaTime) override {
        deltas.push_back(deltaTime);
        if (action) action();
    }
    std::vector<float> deltas;
    std::function<void()> action;
};

class CustomUpdaterTest : public ::testing::Test {
protected:
    // Declared before the updater reference, because members initialise in declaration order and
    // the engine has to exist when Instance() runs.
    Engine engine;
    CustomUpdater& updater = *CustomUpdater::Instance();
};

TEST_F(CustomUpdaterTest, TimeScaleZeroStopsScaledObjectsButNotUnscaledOnes) {
    Recorder scaled, unscaled;
    Timer timer(0.1f);
    updater.Register(scaled);
    updater.RegisterUnscaled(unscaled);
    timer.Start();
    Time::SetTimeScale(0);
    for (int i = 0; i < 30; ++i) engine.Step(0.05);
    // A zero scale does not skip the pass: the object is still called on all 30 steps, each time
    // with a delta of 0.
    EXPECT_EQ(scaled.deltas, std::vector<float>(30, 0.0f));
    EXPECT_EQ(timer.CurrentValue(), 0.0f);
    EXPECT_TRUE(timer.IsRunning());
    ASSERT_EQ(unscaled.deltas.size(), 30u);
    for (float d : unscaled.deltas) EXPECT_NEAR(d, 0.05f, 1e-6);
}

TEST(CustomUpdaterStartTest, FirstUnscaledPassIsOneFrameAfterCreationAndCoversTheTimeSinceThen) {
    // Uses no fixture, since the fixture would create the updater before the two half-second
    // steps. Created after them, it must report 0.25 on its first pass, not 1.25.
    Engine engine;
    engine.Step(0.5);
    engine.Step(0.5);
    Recorder unscaled;
    CustomUpdater::Instance()->RegisterUnscaled(unscaled); // the updater comes into being here
    EXPECT_TRUE(unscaled.deltas.empty());
    engine.Step(0.25);
    ASSERT_EQ(unscaled.deltas.size(), 1u);
    EXPECT_NEAR(unscaled.deltas[0], 0.25f, 1e-6);
    engine.Step(0.1);
    EXPECT_NEAR(unscaled.deltas.at(1), 0.1f, 1e-6);
}

TEST_F(CustomUpdaterTest, UnscaledTimerCompletesOnTheTickThatReachesItsDuration) {
    UnscaledTimer timer(0.5f);
    std::vector<std::string> heard;
    timer.OnTick().Subscribe([&](float d) { heard.push_back("tick " + std::to_string(d).substr(0, 3)); });
    timer.OnComplete().Subscribe([&] { heard.push_back("complete"); });
    timer.Start();
    // Elapsed time goes 0.2, 0.4, 0.6, so the third tick passes 0.5 and completes. That tick still
    // reports the full 0.2, not the 0.1 that was left, and the fourth step finds the timer already
    // off the list.
    for (int i = 0; i < 4; ++i) engine.Step(0.2);
    EXPECT_EQ(heard, (std::vector<std::string>{"tick 0.2", "tick 0.2", "tick 0.2", "complete"}));
    EXPECT_EQ(timer.CurrentValue(), 0.0f);
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(updater.UnscaledCount(), 0u);
}

TEST_F(CustomUpdaterTest, CompleteAddsTheWholeDurationInOneTick) {
    struct Case {
        const char* name;
        bool start;
        int framesBefore; // of 0.1 s each
    } cases[] = {{"running 0.3 s in", true, 3}, {"never started", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Timer timer(1.0f);
        std::vector<float> ticks;
        int completions = 0;
        timer.OnTick().Subscribe([&](float d) {
            ticks.push_back(d);
            // Tick listeners must hear the final tick before completion is announced.
            EXPECT_EQ(completions, 0);
        });
        timer.OnComplete().Subscribe([&] { ++completions; });
        if (c.start) timer.Start();
        for (int i = 0; i < c.framesBefore; ++i) engine.Step(0.1);
        // Forgets the three 0.1 ticks of the running case, so only the tick made by Complete() is
        // compared. It is 1.0 even there, not the remaining 0.7.
        ticks.clear();
        timer.Complete();
        EXPECT_EQ(ticks, std::vector<float>{1.0f});
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(updater.ScaledCount(), 0u);
        // Completion listeners are dropped; tick listeners stay.
        EXPECT_EQ(timer.OnComplete().Count(), 0u);
        EXPECT_EQ(timer.OnTick().Count(), 1u);
    }
}

TEST_F(CustomUpdaterTest, ObjectRegisteredTwiceIsUpdatedTwiceUntilOneUnregister) {
    Recorder r;
    updater.Register(r);
    updater.Register(r);
    engine.Step(0.1);
    EXPECT_EQ(r.deltas.size(), 2u);
    // Removes one of the two entries, so the next step adds a single delta: 2 + 1 = 3.
    updater.Unregister(r);
    engine.Step(0.1);
    EXPECT_EQ(r.deltas.size(), 3u);
    updater.Unregister(r);
    updater.Unregister(r); // not listed any more: nothing happens
    engine.Step(0.1);
    EXPECT_EQ(r.deltas.size(), 3u);
}

// Both passes walk the live list: late registrations are reached in the same pass, and an entry
// that slides into a freed position at or before the current one waits for the next pass.
TEST_F(CustomUpdaterTest, PassesWalkTheLiveList) {
    using Reg = std::function<void(CustomUpdater&, ICustomUpdate&)>;
    struct Case {
        const char* name;
        Reg add;
        Reg remove;
    };
    const Case cases[] = {
        {"scaled", [](CustomUpdater& u, ICustomUpdate& o) { u.Register(o); },
         [](CustomUpdater& u, ICustomUpdate& o) { u.Unregister(o); }},
        {"unscaled", [](CustomUpdater& u, ICustomUpdate& o) { u.RegisterUnscaled(o); },
         [](CustomUpdater& u, ICustomUpdate& o) { u.UnregisterUnscaled(o); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder first, second, third, late;
        c.add(updater, first);
        c.add(updater, second);
        c.add(updater, third);
        // Runs at index 1 of [first, second, third]. The list becomes [second, third, late], and
        // the pass goes on at index 2: late is reached at once, while third, now at index 1, is
        // passed over until the next step.
        second.action = [this, &c, &first, &late, &second] {
            c.remove(updater, first); // third slides into second's place
            c.add(updater, late);
            second.action = nullptr;
        };
        engine.Step(0.1);
        EXPECT_EQ(first.deltas.size(), 1u);
        EXPECT_EQ(second.deltas.size(), 1u);
        EXPECT_EQ(third.deltas.size(), 0u);
        EXPECT_EQ(late.deltas.size(), 1u);
        engine.Step(0.1);
        EXPECT_EQ(third.deltas.size(), 1u);
        // The recorders die with this iteration but the updater serves the next case too, so
        // whatever is still listed must go; first was removed during the pass.
        for (Recorder* r : {&second, &third, &late}) c.remove(updater, *r);
    }
}

TEST_F(CustomUpdaterTest, PauseKeepsRegistrationAndElapsedTime) {
    Timer timer(1.0f);
    timer.Start();
    engine.Step(0.25);
    timer.Pause();
    // The paused step adds nothing, so 0.25 before it and 0.25 after resuming give 0.5.
    engine.Step(0.25);
    EXPECT_FLOAT_EQ(timer.CurrentValue(), 0.25f);
    EXPECT_TRUE(timer.IsRegistered());
    timer.Resume();
    engine.Step(0.25);
    EXPECT_FLOAT_EQ(timer.CurrentValue(), 0.5f);
    timer.Stop();
    timer.Stop(); // stopping a stopped timer is harmless
    EXPECT_EQ(timer.CurrentValue(), 0.0f);
    EXPECT_EQ(updater.ScaledCount(), 0u);
}

TEST_F(CustomUpdaterTest, RestartingARunningTimerDoesNotMakeItTickTwice) {
    Timer timer(1.0f);
    timer.Start();
    engine.Step(0.25);
    timer.Start();
    EXPECT_EQ(updater.ScaledCount(), 1u);
    engine.Step(0.25);
    // Starting again resets the elapsed time and keeps a single entry. A kept value or a second
    // entry would each give 0.5 here.
    EXPECT_FLOAT_EQ(timer.CurrentValue(), 0.25f);
    timer.Stop();
    EXPECT_EQ(updater.ScaledCount(), 0u);
}

TEST_F(CustomUpdaterTest, DroppedTimerLeavesTheUpdateList) {
    auto timer = std::make_unique<UnscaledTimer>(5.0f);
    timer->Start();
    // A paused timer is still listed, so its destructor has to remove it even when it is not
    // running.
    timer->Pause();
    timer.reset();
    EXPECT_EQ(updater.UnscaledCount(), 0u);
    engine.Step(0.1);
}

TEST_F(CustomUpdaterTest, CompletionListenerCanRearmTheTimer) {
    UnscaledTimer timer(0.2f);
    int completions = 0;
    std::function<void()> rearm = [&] {
        ++completions;
        // Completion drops its listeners, so the callback must subscribe again for each round.
        // Both this subscription and the Start() below have to survive the completion in progress.
        // With 0.1 steps and a 0.2 duration, rounds end on steps 2, 4 and 6.
        timer.OnComplete().Subscribe(rearm);
        timer.Start();
    };
    timer.OnComplete().Subscribe(rearm);
    timer.Start();
    for (int i = 0; i < 6; ++i) engine.Step(0.1);
    EXPECT_EQ(completions, 3);
    EXPECT_EQ(updater.UnscaledCount(), 1u);
    timer.Stop();
}

TEST_F(CustomUpdaterTest, ZeroDurationCompletesOnItsFirstTick) {
    Timer timer(0.0f);
    int completions = 0;
    timer.OnComplete().Subscribe([&] { ++completions; });
    timer.Start();
    Time::SetTimeScale(0); // even a tick that adds nothing reaches the duration
    // Elapsed 0 plus a delta of 0 equals the duration of 0, so completion must trigger on reaching
    // the duration, not only on exceeding it.
    engine.Step(0.1);
    EXPECT_EQ(completions, 1);
}

} // namespace
} // namespace sb
