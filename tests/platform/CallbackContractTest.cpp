// What a component may do inside each engine hook, and what then happens; the contracts are in
// Component.h, Event.h, TweenSystem.h and Routine.h.
#include "platform/Engine.h"
#include "platform/Entity.h"
#include "platform/Event.h"
#include "platform/tween/Tween.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace sb::test {
namespace {

// Count is both the number of real hooks and the value for no hook at all; new hooks must go
// before it.
enum class Hook { Create, Activate, Start, Update, PhysicsStep, LastUpdate, Count };
constexpr size_t kHooks = static_cast<size_t>(Hook::Count);

// Runs `action` once, from inside the chosen hook, and counts every hook it gets.
class Probe : public Component {
public:
    // With this default no hook matches, so an unarmed probe just counts.
    Hook when = Hook::Count;
    std::function<void(Probe&)> action;
    std::array<int, kHooks> calls{};
    int deactivations = 0;
    // A count kept inside the probe could not be read after its destruction, so OnDestroy writes
    // through this pointer to the test's own variable.
    int* destroys = nullptr; // outlives the probe

    Subscriptions& Held() { return subscriptions; }

protected:
    void OnCreate() override { Run(Hook::Create); }
    void OnActivate() override { Run(Hook::Activate); }
    void OnStart() override { Run(Hook::Start); }
    void OnUpdate() override { Run(Hook::Update); }
    void OnPhysicsStep() override { Run(Hook::PhysicsStep); }
    void OnLateUpdate() override { Run(Hook::LastUpdate); }
    void OnDeactivate() override { ++deactivations; }
    void OnDestroy() override {
        if (destroys) ++*destroys;
    }

private:
    // The call is counted before the action runs, so an action that copies calls sees the current
    // one included. The action is moved out and cleared first: a hook it triggers in turn cannot
    // run it again, and the local copy keeps its captures alive until it returns.
    void Run(Hook h) {
        ++calls[static_cast<size_t>(h)];
        if (h == when && action) {
            auto once = std::move(action);
            action = nullptr;
            once(*this);
        }
    }
};

class Counter : public Component {
public:
    int updates = 0;
    int destroys = 0;

protected:
    void OnUpdate() override { ++updates; }
    void OnDestroy() override { ++destroys; }
};

class CallbackContract : public ::testing::TestWithParam<Hook> {
protected:
    // The probe is armed before its entity activates, so OnCreate and OnActivate see the action.
    Probe& Arm(std::function<void(Probe&)> action) {
        Entity& e = engine.CreateEntity("probe");
        e.SetActive(false);
        Probe& p = e.AddComponent<Probe>();
        p.when = GetParam();
        p.action = std::move(action);
        e.SetActive(true);
        return p;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step(0.02);
    }

    Engine engine;
};

TEST_P(CallbackContract, DestroyingItselfWaitsForTheEndOfTheFrameAndRunsOnDestroyOnce) {
    int destroys = 0;
    // Starts at -1 so that an action that never ran cannot pass for one that saw 0.
    int destroysSeen = -1;
    Probe& p = Arm([&](Probe& self) {
        Destroy(self.GetEntity());
        Destroy(self.GetEntity()); // asking twice changes nothing
        destroysSeen = destroys;
    });
    // For OnCreate and OnActivate the destroy request has already been made inside Arm. The probe
    // can still be used here because destruction waits for the end of a frame.
    p.destroys = &destroys;
    Ref<Entity> entity(&p.GetEntity());
    Frames(2);
    EXPECT_EQ(destroysSeen, 0);
    EXPECT_EQ(destroys, 1);
    EXPECT_EQ(entity.Get(), nullptr);
}

TEST_P(CallbackContract, DestroyingAnotherLeavesItWorkingUntilTheEndOfTheFrame) {
    Entity& other = engine.CreateEntity("other");
    Counter& counter = other.AddComponent<Counter>();
    Ref<Entity> otherRef(&other);
    int destroysSeen = -1;
    Arm([&](Probe&) {
        Destroy(other);
        // Reading the counter right after the request relies on the component still being alive,
        // which is the rule under test.
        destroysSeen = counter.destroys; // still there, not yet destroyed
    });
    Frames(3);
    EXPECT_EQ(destroysSeen, 0);
    EXPECT_EQ(otherRef.Get(), nullptr);
}

TEST_P(CallbackContract, AnEntityCreatedInsideIsCreatedAtOnceAndUpdatesFromTheNextFrame) {
    Ref<Entity> made;
    Counter* counter = nullptr;
    Arm([&](Probe&) {
        Entity& e = engine.CreateEntity("made");
        counter = &e.AddComponent<Counter>();
        made = Ref<Entity>(&e);
    });
    Frames(3);
    ASSERT_NE(made.Get(), nullptr);
    EXPECT_TRUE(made->ActiveInHierarchy());
    // The number of updates depends on how early in the run the hook fires, so at least one is
    // required and no exact count.
    EXPECT_GE(counter->updates, 1);
}

TEST_P(CallbackContract, DeactivatingItselfEndsItsHooksAndSubscriptionsAtOnce) {
    Event<> ping;
    int heard = 0;
    std::array<int, kHooks> atDeactivation{};
    Probe& p = Arm([&](Probe& self) {
        // Subscribing belongs to activation; OnCreate runs before it (see Component.h).
        if (GetParam() != Hook::Create) self.Held() += ping.Listen([&] { ++heard; });
        self.GetEntity().SetActive(false);
        atDeactivation = self.calls;
    });
    Frames(3);
    ping.Raise();
    // Switched off inside OnCreate, it is never activated, so it has nothing to deactivate.
    EXPECT_EQ(p.deactivations, GetParam() == Hook::Create ? 0 : 1);
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(ping.Count(), 0u);
    // Each per-frame count must still equal the snapshot taken inside the action, so not even a
    // later hook of the same frame may run.
    for (Hook h : {Hook::Update, Hook::PhysicsStep, Hook::LastUpdate})
        EXPECT_EQ(p.calls[static_cast<size_t>(h)], atDeactivation[static_cast<size_t>(h)]);
}

// Has no end of its own and runs until its owner stops it. The first count comes before the first
// wait, which shows whether a routine begins at once.
Routine CountFrames(int& counter) {
    for (;;) {
        ++counter;
        co_await NextFrame{};
    }
}

TEST_P(CallbackContract, ARoutineStartedInsideRunsAtOnceAndThenEveryFrame) {
    int ran = -1;
    int atStart = -1;
    Arm([&](Probe& self) {
        // Reset from -1 just before the start, so atStart is 1 if the body ran up to its first
        // wait inside StartRoutine, and 0 if it was put off.
        ran = 0;
        self.StartRoutine(CountFrames(ran));
        atStart = ran;
    });
    Frames(3);
    EXPECT_EQ(atStart, 1);
    EXPECT_GE(ran, 2);
}

// A routine that stops itself, or switches its owner off, runs on to its next wait and no further.
Routine StopsAtOnce(Component& owner, int& steps, bool switchOff) {
    // Steps goes to 1, the routine ends its own run, and steps goes to 2 because code already
    // running is not cut off. A third step would mean it was resumed after the wait.
    ++steps;
    if (switchOff) owner.GetEntity().SetActive(false);
    else owner.StopAllRoutines();
    ++steps;
    co_await NextFrame{};
    ++steps;
}

class Owner : public Component {
public:
    bool startOnDeactivate = false;
    // Begins non-empty, so the test can tell a refused start, which must overwrite it with an
    // empty handle, from a hook that never ran.
    RoutineHandle startedOnDeactivate{1};
    int ranOnDeactivate = 0;

protected:
    void OnDeactivate() override {
        if (startOnDeactivate) startedOnDeactivate = StartRoutine(CountFrames(ranOnDeactivate));
    }
};

TEST(RoutineContract, ARoutineThatEndsItsOwnRunIsNeverResumed) {
    // Both ways of ending the run must give the same result: two steps and no routine left in the
    // engine.
    for (bool switchOff : {false, true}) {
        Engine engine;
        Owner& owner = engine.CreateEntity("owner").AddComponent<Owner>();
        int steps = 0;
        owner.StartRoutine(StopsAtOnce(owner, steps, switchOff));
        for (int i = 0; i < 3; ++i) engine.Step();
        EXPECT_EQ(steps, 2) << (switchOff ? "switched off" : "stopped");
        EXPECT_EQ(engine.RunningRoutines(), 0u);
    }
}

TEST(RoutineContract, StartingOneInOnDeactivateIsRefused) {
    Engine engine;
    Owner& owner = engine.CreateEntity("owner").AddComponent<Owner>();
    owner.startOnDeactivate = true;
    owner.GetEntity().SetActive(false);
    engine.Step();
    EXPECT_FALSE(owner.startedOnDeactivate);
    // Zero shows that the body was not entered at all; an accepted routine would have counted once
    // before its first wait.
    EXPECT_EQ(owner.ranOnDeactivate, 0);
    EXPECT_EQ(engine.RunningRoutines(), 0u);
}

TEST_P(CallbackContract, ATweenStartedInsideRunsToItsEnd) {
    float last = -1;
    bool done = false;
    Arm([&](Probe&) { Tween::Float(0, 1, 0.05f, [&](float v) { last = v; }).OnComplete([&] { done = true; }); });
    // A tween of 0.05 s needs three frames of 0.02 s; six leave room for hooks that fire later in
    // the first frame. The last value must be exactly 1, with no overshoot from the surplus time.
    Frames(6);
    EXPECT_TRUE(done);
    EXPECT_EQ(last, 1.0f);
}

std::string HookName(const ::testing::TestParamInfo<Hook>& info) {
    // Indexed by the enum's value, so the names must stay in the same order as Hook.
    static constexpr const char* names[] = {"OnCreate", "OnActivate", "OnStart", "OnUpdate", "OnPhysicsStep", "OnLateUpdate"};
    return names[static_cast<size_t>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(EveryHook, CallbackContract,
                         ::testing::Values(Hook::Create, Hook::Activate, Hook::Start, Hook::Update, Hook::PhysicsStep,
                                           Hook::LastUpdate),
                         HookName);

// A raise walks the list as it was when the raise began.
TEST(EventRaiseContract, ChangesMadeDuringARaiseHoldFromTheNextRaise) {
    Event<> event;
    int early = 0, late = 0, added = 0;
    Subscription lateSub;
    Subscription addedSub;
    Subscription earlySub = event.Listen([&] {
        // In the first raise this listener ends the late one and adds another, yet late is still
        // called and the new one is not. The second raise calls early and added, giving 2, 1 and
        // 1. The Active check stops the second raise from adding one more listener.
        ++early;
        lateSub.Reset();
        if (!addedSub.Active()) addedSub = event.Listen([&] { ++added; });
    });
    lateSub = event.Listen([&] { ++late; });
    event.Raise();
    EXPECT_EQ(late, 1) << "an entry ended during the raise is still reached by it";
    EXPECT_EQ(added, 0) << "an entry added during the raise waits for the next";
    event.Raise();
    EXPECT_EQ(early, 2);
    EXPECT_EQ(late, 1);
    EXPECT_EQ(added, 1);
}

TEST(TweenCallbackContract, ATweenStartedByAnotherOnCompleteStartsNextFrameAndFinishes) {
    Engine engine;
    int firstDone = 0, secondDone = 0;
    float second = -1;
    Tween::Float(0, 1, 0.02f, [](float) {}).OnComplete([&] {
        ++firstDone;
        Tween::Float(0, 2, 0.04f, [&](float v) { second = v; }).OnComplete([&] { ++secondDone; });
    });
    // One step covers the whole first tween, so its completion starts the second within this
    // frame. The value still being -1 shows that the new tween has not called its setter, not even
    // with its starting value.
    engine.Step(0.02);
    EXPECT_EQ(firstDone, 1);
    EXPECT_EQ(second, -1.0f);
    // Four steps give 0.08 s for a tween of 0.04 s, enough even though it starts a frame later.
    for (int i = 0; i < 4; ++i) engine.Step(0.02);
    EXPECT_EQ(firstDone, 1);
    EXPECT_EQ(secondDone, 1);
    EXPECT_EQ(second, 2.0f);
}

} // namespace
} // namespace sb::test
