/*
 * Checks the timing, values and lifetime of tweens by stepping an Engine in fixed 1/60 s frames
 * and recording what the callbacks receive. The tests build a local Engine before creating tweens,
 * since the tween system, its record pool and its time scale last only as long as that engine. A
 * created tween does nothing until the next step; each tick then passes a value to the apply
 * callback, and the last tick is followed by the on-complete. Expected frame counts are therefore
 * duration times 60, adjusted by the time scales.
 */
#include "platform/Engine.h"
#include "platform/tween/Tween.h"
#include "platform/tween/TweenSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace sb {
namespace {

constexpr double kFrame = 1.0 / 60.0;

void StepFrames(Engine& engine, int frames) {
    for (int i = 0; i < frames; ++i) engine.Step(kFrame);
}

TEST(Ease, ValuesAtKnownPoints) {
    struct Case {
        Ease ease;
        float at[5]; // t = 0, 0.25, 0.5, 0.75, 1
    };
    // The columns follow from the curves: OutCubic at 0.25 is 1 - 0.75^3 = 0.578125. OutBack
    // passes 1 before it settles, which is why its middle values reach 1.0877, so results must not
    // be clamped to the range 0 to 1.
    const Case cases[] = {
        {Ease::Linear, {0, 0.25f, 0.5f, 0.75f, 1}},
        {Ease::InQuad, {0, 0.0625f, 0.25f, 0.5625f, 1}},
        {Ease::OutQuad, {0, 0.4375f, 0.75f, 0.9375f, 1}},
        {Ease::InOutQuad, {0, 0.125f, 0.5f, 0.875f, 1}},
        {Ease::InCubic, {0, 0.015625f, 0.125f, 0.421875f, 1}},
        {Ease::OutCubic, {0, 0.578125f, 0.875f, 0.984375f, 1}},
        {Ease::InOutCubic, {0, 0.0625f, 0.5f, 0.9375f, 1}},
        {Ease::OutBack, {0, 0.8174097f, 1.0876975f, 1.0641366f, 1}},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(EaseValue(c.ease, 0.25f * static_cast<float>(i)), c.at[i], 1e-6f)
                << "ease " << static_cast<int>(c.ease) << " at " << 0.25f * static_cast<float>(i);
        // The ends are compared exactly, not within the tolerance above, because tweens rely on
        // landing on their target. Input outside 0 to 1 is clamped, so -3 gives 0 and 7 gives 1.
        EXPECT_EQ(EaseValue(c.ease, 0.0f), 0.0f);
        EXPECT_EQ(EaseValue(c.ease, 1.0f), 1.0f);
        EXPECT_EQ(EaseValue(c.ease, -3.0f), 0.0f);
        EXPECT_EQ(EaseValue(c.ease, 7.0f), 1.0f);
    }
}

// Every ease lands exactly on `to` on the final frame, and the on-complete runs once right after.
TEST(Tween, FinalTickAppliesExactlyTo) {
    struct Case {
        float from, to, duration;
        Ease ease;
        int frames; // frame of the final tick at 1/60 s
    };
    // The 1e6 to 1.3 case catches a final value computed as from + (to - from): floats near a
    // million are 0.0625 apart, so that sum gives 1.3125 instead of 1.3. The last case has equal
    // ends and must still run its six frames.
    const Case cases[] = {
        {0.1f, 0.7f, 0.5f, Ease::Linear, 30},   {-3.3f, 7.1f, 0.3f, Ease::OutQuad, 18},
        {5, -5, 1.0f, Ease::OutBack, 60},       {1e6f, 1.3f, 0.25f, Ease::InOutCubic, 15},
        {2.2f, 2.2f, 0.1f, Ease::InCubic, 6},
    };
    for (const Case& c : cases) {
        Engine engine;
        std::vector<float> values;
        int completions = 0;
        float valueAtComplete = NAN;
        TweenHandle h = Tween::Float(c.from, c.to, c.duration, [&](float v) { values.push_back(v); })
                            .SetEase(c.ease)
                            .OnComplete([&] {
            ++completions;
            valueAtComplete = values.back();
        });
        // Stopping one frame short pins the finish to an exact frame: a 0.3 s tween is still
        // active after 17 steps and done after the 18th, so rounding in the summed steps must not
        // cost an extra frame.
        StepFrames(engine, c.frames - 1);
        EXPECT_TRUE(h.IsActive()) << c.duration;
        EXPECT_EQ(completions, 0);
        StepFrames(engine, 1);
        EXPECT_FALSE(Tween::IsActive(h));
        // One value per frame also shows that nothing is applied at creation. The assert stops the
        // test before back() could be called on an empty vector.
        ASSERT_EQ(values.size(), static_cast<size_t>(c.frames)) << c.duration;
        EXPECT_EQ(values.back(), c.to);
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(valueAtComplete, c.to);
        StepFrames(engine, 5);
        EXPECT_EQ(values.size(), static_cast<size_t>(c.frames)) << "no ticks after completing";
    }
}

TEST(Tween, VectorMovesEveryAxisAndEndsOnTo) {
    Engine engine;
    const Vec3 from(1, 2, 3), to(-4.4f, 0.3f, 9.9f);
    std::vector<Vec3> values;
    Tween::Vector(from, to, 0.5f, [&](Vec3 v) { values.push_back(v); }).SetEase(Ease::Linear);
    // 15 of 30 frames is half way, and with a linear ease each axis is at the mean of its ends: x
    // is (1 - 4.4) / 2 = -1.7.
    StepFrames(engine, 15);
    ASSERT_EQ(values.size(), 15u);
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(values.back()[axis], (from[axis] + to[axis]) / 2, 1e-4f) << axis;
    StepFrames(engine, 15);
    EXPECT_EQ(values.back(), to);
}

// A zero, negative or NaN duration must not divide by zero: the tween completes on its first tick.
TEST(Tween, DegenerateDurationCompletesOnFirstTick) {
    // NaN needs its own case because a check such as duration <= 0 is false for it.
    for (float duration : {0.0f, -1.0f, NAN}) {
        Engine engine;
        std::vector<float> values;
        int completions = 0;
        TweenHandle h = Tween::Float(3, 8, duration, [&](float v) { values.push_back(v); }).OnComplete([&] { ++completions; });
        // Even with no time to run, the tween stays active until a tick, which leaves room to
        // chain OnComplete after creation.
        EXPECT_TRUE(h.IsActive());
        StepFrames(engine, 2);
        EXPECT_EQ(values, std::vector<float>{8}) << duration;
        EXPECT_EQ(completions, 1);
    }
}

TEST(Tween, KillCompletesOnlyWhenAsked) {
    for (bool complete : {false, true}) {
        Engine engine;
        std::vector<float> values;
        int completions = 0;
        TweenHandle h = Tween::Float(0, 1, 1.0f, [&](float v) { values.push_back(v); }).OnComplete([&] { ++completions; });
        StepFrames(engine, 3);
        Tween::Kill(h, complete);
        EXPECT_FALSE(h.IsActive());
        // Three frames give three values. Killing with complete applies the end value once more,
        // making four, and runs the on-complete; a plain kill leaves the value where it was.
        EXPECT_EQ(values.size(), complete ? 4u : 3u);
        if (complete) EXPECT_EQ(values.back(), 1.0f);
        else EXPECT_LT(values.back(), 1.0f);
        EXPECT_EQ(completions, complete ? 1 : 0);
        // 70 frames outlast the 60 the tween would have needed, so a tween that was still running
        // would show up here.
        StepFrames(engine, 70);
        EXPECT_EQ(values.size(), complete ? 4u : 3u) << "a killed tween never ticks";
        EXPECT_EQ(completions, complete ? 1 : 0);
        h.Kill(true); // stale: nothing happens
        EXPECT_EQ(completions, complete ? 1 : 0);
    }
}

TEST(Tween, StaleHandlesNeverReachANewTween) {
    Engine engine;
    float a = 0, b = 0;
    TweenHandle first = Tween::Float(0, 1, 1.0f, [&](float v) { a = v; });
    first.Kill();
    TweenHandle second = Tween::Float(0, 1, 1.0f, [&](float v) { b = v; });
    // Both handles carry the same index, so the index alone cannot tell them apart; a handle has
    // to hold something more that changes when the record is reused.
    EXPECT_EQ(second.Index(), first.Index()) << "the record is reused";
    EXPECT_FALSE(first.IsActive());
    first.Kill();
    // Setters on a stale handle still have to return something chainable while changing nothing.
    // If this on-complete reached the second tween, FAIL would run when that one finishes at frame
    // 60.
    first.SetEase(Ease::InCubic).SetUnscaled().OnComplete([] { FAIL(); });
    EXPECT_TRUE(second.IsActive());
    StepFrames(engine, 60);
    EXPECT_EQ(b, 1.0f);
    EXPECT_EQ(a, 0.0f);
    // A default handle names no tween, and killing it, even with complete, must do nothing.
    TweenHandle none;
    EXPECT_FALSE(none.IsActive());
    Tween::Kill(none, true);
}

// Frames to finish a 0.5 s tween (30 frames at 1/60 s with both scales at 1).
TEST(Tween, GlobalScaleMultipliesScaledAndUnscaledTweens) {
    struct Case {
        float libraryScale, gameScale;
        bool unscaled;
        int frames; // -1: never
    };
    // Frames are 30 divided by the library scale times the game scale, with the game scale left
    // out for unscaled tweens: 10 * 0.1 gives 30 again, and 0.5 unscaled gives 60. A zero,
    // negative or NaN library scale never finishes a tween.
    const Case cases[] = {
        {1, 1, false, 30}, {2, 1, false, 15}, {1, 0.5f, false, 60}, {10, 0.1f, false, 30},
        {1, 0, true, 30},  {2, 0, true, 15},  {0.5f, 0, true, 60},  {1, 0, false, -1},
        {0, 1, false, -1}, {0, 1, true, -1},  {-2, 1, false, -1}, {NAN, 1, false, -1},
    };
    for (const Case& c : cases) {
        Engine engine;
        Tween::SetTimeScale(c.libraryScale);
        Time::SetTimeScale(c.gameScale);
        int frames = 0;
        bool done = false;
        Tween::Float(0, 1, 0.5f, [&](float) { ++frames; }).SetUnscaled(c.unscaled).OnComplete([&] { done = true; });
        // The cap of 200 frames lies well above the longest finishing case, 60, and ends the loop
        // for those that never finish.
        for (int i = 0; i < 200 && !done; ++i) engine.Step(kFrame);
        EXPECT_EQ(done ? frames : -1, c.frames)
            << "library " << c.libraryScale << " game " << c.gameScale << " unscaled " << c.unscaled;
    }
}

// Time control sets the library's scale to 1 / the game's; a frozen game makes that infinite.
TEST(Tween, InfiniteLibraryScaleAtFrozenGameTimeGivesNoNaN) {
    Engine engine;
    Time::SetTimeScale(0);
    // The division gives infinity, and a frozen game's zero delta times infinity would be NaN,
    // which would then reach the callbacks.
    Tween::SetTimeScale(1.0f / Time::TimeScale());
    std::vector<float> scaled, unscaled;
    Tween::Float(2, 4, 0.5f, [&](float v) { scaled.push_back(v); });
    Tween::Float(2, 4, 0.5f, [&](float v) { unscaled.push_back(v); }).SetUnscaled();
    StepFrames(engine, 3);
    // A frozen tween still ticks with its start value. Without this check the loop below would
    // pass on an empty list.
    ASSERT_FALSE(scaled.empty());
    for (float v : scaled) EXPECT_EQ(v, 2.0f) << "frozen, not NaN";
    EXPECT_EQ(unscaled, std::vector<float>{4}) << "real time at infinite speed: done at once";
}

TEST(Tween, TicksInCreationOrder) {
    Engine engine;
    std::string log;
    // The duration is about 0.034 s, just over two frames, so each tween ticks on frames 1 and 2
    // and finishes on frame 3. The name is captured by value because the loop variable is gone by
    // then.
    for (char name : std::string("abc"))
        Tween::Float(0, 1, 2 * static_cast<float>(kFrame) + 0.001f, [&log, name](float) { log += name; });
    StepFrames(engine, 3);
    EXPECT_EQ(log, "abcabcabc");
}

TEST(Tween, CallbacksMayCreateAndKillTweens) {
    Engine engine;
    std::string log;
    // The callbacks capture these by reference, so they may be assigned after the lambdas are
    // written; nothing reads them before the first step.
    TweenHandle victim, self, spawned;
    // a: on its first tick kills c (created after it, not yet ticked this frame) and starts d.
    Tween::Float(0, 1, 1.0f, [&](float) {
        log += 'a';
        // True only on the first tick, since the kill makes the handle stale; this keeps d from
        // being started again on later frames.
        if (victim.IsActive()) {
            victim.Kill();
            spawned = Tween::Float(0, 1, 0.05f, [&](float) { log += 'd'; }).OnComplete([&] { log += 'D'; });
            // Enough new records to make the pool grow while this callback runs.
            for (int i = 0; i < 100; ++i) Tween::Float(0, 1, 0.01f, [](float) {});
        }
    });
    // b: kills itself in its own apply; nothing more of it runs, its on-complete never.
    self = Tween::Float(0, 1, 1.0f, [&](float) {
        log += 'b';
        // The first kill makes the handle stale, so the second, which asks for completion, must
        // neither apply a value nor run the on-complete.
        self.Kill();
        self.Kill(true);
    }).OnComplete([&] { log += 'B'; });
    victim = Tween::Float(0, 1, 1.0f, [&](float) { log += 'c'; });
    engine.Step(kFrame);
    EXPECT_EQ(log, "ab") << "c killed before its tick, d waits for the next frame";
    EXPECT_TRUE(spawned.IsActive());
    StepFrames(engine, 3);
    // Frame 1 gives "ab". Then d, at 0.05 s, ticks on frames 2, 3 and 4 after a, giving "ad", "ad"
    // and "adD".
    EXPECT_EQ(log, "abadadadD");
    EXPECT_FALSE(spawned.IsActive());
}

TEST(Tween, OnCompleteMayStartTheNextTweenAndKillAll) {
    Engine engine;
    int chained = 0, killedTicks = 0;
    TweenHandle next;
    // 0.01 s is shorter than a frame, so this completes on frame 1, and the tween it starts waits
    // for frame 2.
    Tween::Float(0, 1, 0.01f, [](float) {}).OnComplete([&] {
        next = Tween::Float(0, 1, 0.01f, [&](float) { ++chained; });
    });
    Tween::Float(0, 1, 1.0f, [&](float) {
        ++killedTicks;
        // KillAll runs inside a tick and also ends the tween that called it, so its count stays at
        // 3 over the remaining frames.
        if (killedTicks == 3) Tween::KillAll();
    });
    engine.Step(kFrame);
    EXPECT_TRUE(next.IsActive());
    StepFrames(engine, 5);
    EXPECT_EQ(killedTicks, 3);
    EXPECT_EQ(chained, 1) << "next completes on its first tick (frame 2), then KillAll at frame 3 finds it gone";
    EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST(Tween, KillAllWithCompleteAppliesEveryTarget) {
    Engine engine;
    float a = 0, b = 0;
    int completions = 0;
    Tween::Float(0, 5, 1.0f, [&](float v) { a = v; }).OnComplete([&] { ++completions; });
    Tween::Float(0, 6, 1.0f, [&](float v) { b = v; }).OnComplete([&] { ++completions; });
    engine.Step(kFrame);
    Tween::KillAll(true);
    EXPECT_EQ(a, 5.0f);
    EXPECT_EQ(b, 6.0f);
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST(Tween, TargetDestroyedKillsTheTweenSilently) {
    Engine engine;
    Entity& e = engine.CreateEntity("Camera");
    int ticks = 0, completions = 0;
    TweenHandle h = Tween::Float(0, 1, 1.0f, [&](float) { ++ticks; }).SetTarget(e).OnComplete([&] { ++completions; });
    engine.Step(kFrame);
    Destroy(e);
    engine.Step(kFrame); // destruction runs at the end of this frame, after the tick
    StepFrames(engine, 70);
    // One tick for each of the two single steps: the entity is still alive when the second one
    // ticks. The 70 frames after that would have been enough to complete a surviving tween.
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(h.IsActive());
}

TEST(Tween, EachRunStartsEmpty) {
    TweenHandle old;
    {
        Engine engine;
        old = Tween::Float(0, 1, 1.0f, [](float) {});
        Tween::SetTimeScale(4);
        EXPECT_EQ(Tween::ActiveCount(), 1);
    }
    EXPECT_FALSE(old.IsActive()) << "no engine";
    Engine engine;
    EXPECT_EQ(Tween::ActiveCount(), 0);
    EXPECT_EQ(Tween::TimeScale(), 1.0f);
    TweenHandle fresh = Tween::Float(0, 1, 1.0f, [](float) {});
    // The new pool hands out the same index again, so what tells handles apart must also differ
    // between engines.
    EXPECT_EQ(fresh.Index(), old.Index());
    EXPECT_FALSE(old.IsActive()) << "a handle from an earlier run never names this run's tween";
    old.Kill();
    EXPECT_TRUE(fresh.IsActive());
}

TEST(Tween, SteadyPlayReusesThePool) {
    Engine engine;
    for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < 8; ++i) Tween::Float(0, 1, 0.05f, [](float) {});
        // 0.05 s takes three frames, so four steps return all eight records before the next round.
        // 400 tweens in total must fit in the eight records of the first round.
        StepFrames(engine, 4);
        EXPECT_EQ(Tween::ActiveCount(), 0);
    }
    EXPECT_EQ(TweenSystem::Current()->PoolSize(), 8u);
}

} // namespace
} // namespace sb
