// Engine::Pause: paused frames run input, the UI that asks to update while paused, and the
// picture; the world gets nothing, and its frames after a pause are those it would have had.
#include "platform/Clock.h"
#include "platform/Engine.h"
#include "platform/Routine.h"
#include "platform/Time.h"
#include "platform/input/Keyboard.h"
#include "platform/tween/Tween.h"

#include "platform/TestComponents.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace sb {
namespace {

// The world: hooks, a routine on game time and one on frames, a scaled and an unscaled tween.
class World final : public test::Recorder {
public:
    int secondsWaits = 0, frameWaits = 0;
    float scaled = 0, unscaled = 0;

protected:
    void OnStart() override {
        scaledTween_ = Tween::Float(0, 1, 5, [this](float v) { scaled = v; });
        unscaledTween_ = Tween::Float(0, 1, 5, [this](float v) { unscaled = v; }).SetUnscaled(true);
        StartRoutine(EverySecondOfGameTime());
        StartRoutine(EveryFrame());
    }
    // The tweens write into this component: they end with it.
    void OnDestroy() override {
        Tween::Kill(scaledTween_);
        Tween::Kill(unscaledTween_);
    }

private:
    TweenHandle scaledTween_, unscaledTween_;
    Routine EverySecondOfGameTime() {
        for (;;) {
            co_await WaitSeconds{0.1f};
            ++secondsWaits;
        }
    }
    Routine EveryFrame() {
        for (;;) {
            co_await NextFrame{};
            ++frameWaits;
        }
    }
};

// The UI that keeps running: it counts its updates and the real time it was given.
class PausedUi final : public Component {
public:
    bool started = false;
    int updates = 0;
    double seconds = 0;
    bool UpdatesWhilePaused() const override { return true; }

protected:
    void OnStart() override { started = true; }
    void OnUpdate() override {
        ++updates;
        seconds += Time::UiFrameTime();
    }
};

// Everything of the world a frame can change, as bits. A paused frame's frame times read 0 (no
// time passes for the world in it); `frameTimes` leaves them out.
std::vector<uint64_t> WorldState(const Engine& engine, const World& w, bool frameTimes = true) {
    const TimeState& t = const_cast<Engine&>(engine).TimeData();
    return {std::bit_cast<uint64_t>(t.gameTime),
            std::bit_cast<uint64_t>(t.realTime),
            frameTimes ? std::bit_cast<uint32_t>(t.frameTime) : 0u,
            frameTimes ? std::bit_cast<uint32_t>(t.realFrameTime) : 0u,
            t.frameCount,
            std::bit_cast<uint64_t>(t.physicsAccumulator),
            static_cast<uint64_t>(w.updates),
            static_cast<uint64_t>(w.lateUpdates),
            static_cast<uint64_t>(w.physicsSteps),
            static_cast<uint64_t>(w.secondsWaits),
            static_cast<uint64_t>(w.frameWaits),
            std::bit_cast<uint32_t>(w.scaled),
            std::bit_cast<uint32_t>(w.unscaled)};
}

// Two runs of the same world on the test clock, at a slow-motion time scale, one of them paused
// for 600 frames in the middle: nothing of the world moves while paused, and once resumed every
// world frame is the other run's to the bit, while the UI ran all along.
TEST(PauseTest, SixHundredPausedFramesLeaveTheWorldAsItWasAndResumeToTheBit) {
    std::vector<std::vector<uint64_t>> plain, paused;
    for (const bool pause : {false, true}) {
        Engine engine;
        Time::SetTimeScale(0.37f);
        World& world = engine.CreateEntity("World").AddComponent<World>();
        std::vector<std::vector<uint64_t>>& states = pause ? paused : plain;
        for (int f = 0; f < 100; ++f) {
            engine.Step(1.0 / 60);
            states.push_back(WorldState(engine, world));
        }
        if (pause) {
            engine.Pause();
            EXPECT_TRUE(engine.Paused());
            EXPECT_FALSE(Time::Paused()) << "the frame in progress finishes as the world's";
            PausedUi& ui = engine.CreateEntity("Ui").AddComponent<PausedUi>();
            World& late = engine.CreateEntity("Late").AddComponent<World>(); // starts with the world
            const std::vector<uint64_t> before = WorldState(engine, world, false);
            const uint64_t framesRun = engine.TimeData().framesRun;
            for (int f = 0; f < 600; ++f) {
                Keyboard::Press(Key::Escape); // input still arrives
                engine.Step(1.0 / 60);
                Keyboard::Release(Key::Escape);
                EXPECT_TRUE(Time::Paused());
                ASSERT_EQ(WorldState(engine, world, false), before) << "paused frame " << f;
                ASSERT_EQ(Time::FrameTime(), 0.0f);
            }
            EXPECT_TRUE(Keyboard::IsDown(Key::Escape)) << "the input step ran in paused frames";
            EXPECT_EQ(engine.TimeData().framesRun, framesRun + 600);
            EXPECT_TRUE(ui.started);
            EXPECT_EQ(ui.updates, 600);
            EXPECT_NEAR(ui.seconds, 10.0, 1e-6) << "the UI moves by the step while the world stands";
            EXPECT_EQ(late.updates, 0);
            EXPECT_EQ(late.scaled, 0);
            engine.Resume();
            engine.Step(1.0 / 60);
            EXPECT_FALSE(Time::Paused());
            EXPECT_EQ(late.updates, 1) << "the world's starts waited for its next frame";
            states.push_back(WorldState(engine, world));
            engine.Destroy(late.GetEntity());
            for (int f = 1; f < 100; ++f) {
                engine.Step(1.0 / 60);
                states.push_back(WorldState(engine, world));
            }
        } else {
            for (int f = 0; f < 100; ++f) {
                engine.Step(1.0 / 60);
                states.push_back(WorldState(engine, world));
            }
        }
        EXPECT_GT(world.secondsWaits, 5);
        EXPECT_GT(world.physicsSteps, 10);
        EXPECT_GT(world.scaled, 0.0f);
    }
    ASSERT_EQ(plain.size(), paused.size());
    for (size_t f = 0; f < plain.size(); ++f) ASSERT_EQ(plain[f], paused[f]) << "world frame " << f + 1;
}

// On a real clock (the window's) the paused span is taken out of the world's real time, so the
// first frame after a pause of a minute is one frame long, not a minute; the UI got the minute.
TEST(PauseTest, OnARealClockThePausedSpanIsTheUisAloneAndAHeldFrameStaysHeld) {
    struct HandClock final : Clock {
        double now = 0;
        double Now() const override { return now; }
    } clock;
    Engine engine(Engine::Options{{}, &clock});
    engine.SetHoldsAllowed(true);
    PausedUi& ui = engine.CreateEntity("Ui").AddComponent<PausedUi>();
    clock.now = 0.5;
    engine.Frame();
    const double realBefore = Time::RealTimeSinceStartup();
    engine.Pause();
    engine.Hold(1);
    clock.now = 1.0;
    engine.Frame(); // held: only the picture
    EXPECT_FALSE(Time::Paused());
    const int uiBefore = ui.updates;
    for (int i = 0; i < 60; ++i) {
        clock.now += 1.0;
        engine.Frame();
    }
    EXPECT_EQ(ui.updates, uiBefore + 60);
    EXPECT_EQ(Time::RealTimeSinceStartup(), realBefore);
    EXPECT_EQ(Time::RealFrameTime(), 0.0f);
    EXPECT_EQ(Time::FrameTime(), 0.0f);
    EXPECT_FLOAT_EQ(Time::UiFrameTime(), 1.0f);
    engine.Resume();
    clock.now += 0.25;
    engine.Frame();
    EXPECT_DOUBLE_EQ(Time::RealTimeSinceStartup(), realBefore + 0.25);
    EXPECT_FLOAT_EQ(Time::RealFrameTime(), 0.25f);
}

} // namespace
} // namespace sb
