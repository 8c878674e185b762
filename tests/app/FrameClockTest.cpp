#include "app/FrameClock.h"

#include "app/WindowedRun.h"
#include "platform/Engine.h"
#include "platform/Time.h"

#include <gtest/gtest.h>

#include <limits>

namespace sb {
namespace {

TEST(FrameClockTest, AdvancesByRealStepsButNeverMoreThanTheCapNorBackwards) {
    double source = 1000.0;
    FrameClock clock([&] { return source; });
    EXPECT_EQ(clock.Now(), 0.0);
    struct Row {
        double realStep, cap, expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Row rows[] = {
        {1.0 / 60, 1.0 / 3, 1.0 / 60},
        {600.0, 1.0 / 3, 1.0 / 3}, // resumed after ten minutes minimised: one long frame
        {-5.0, 1.0 / 3, 0.0},      // a source stepping back never runs time backwards
        {0.5, 0.0, 0.5},           // no cap given
        {0.5, inf, 0.5},
    };
    for (const Row& r : rows) {
        const double before = clock.Now();
        source += r.realStep;
        clock.Tick(r.cap);
        EXPECT_NEAR(clock.Now() - before, r.expected, 1e-9) << r.realStep << " capped at " << r.cap;
    }
}

// The window's loop on its own clock, with slow frames in slow motion: time control scales the
// physics step and the maximum frame time with the time scale, which must cap only the scaled
// step. Real time, and the game time it gives, go on in full.
TEST(FrameClockTest, SlowFramesInSlowMotionKeepTheirRealTime) {
    double source = 50.0;
    FrameClock clock([&] { return source; });
    Engine engine(Engine::Options{STILLBLADE_ASSETS_DIR, &clock});
    const float projectCap = engine.GetProject().maxFrameTime;
    const float projectStep = engine.GetProject().physicsStep;
    struct Row {
        float scale;
        double frame; // real seconds the frame took
    };
    const Row rows[] = {
        {0.1f, 1.0 / 20}, // slower than 30 fps
        {0.1f, 1.0 / 30 + 0.005},
        {0.05f, 1.0 / 50}, // slower than 60 fps, at a twentieth
        {0.05f, 1.0 / 60 + 0.002},
        {0.05f, 0.25},
        {1.0f, 0.25},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "scale " << r.scale << ", frames of " << r.frame << " s");
        Time::SetTimeScale(r.scale);
        Time::SetPhysicsStep(projectStep * r.scale);
        Time::SetMaxFrameTime(projectCap * r.scale);
        for (int i = 0; i < 3; ++i) {
            const double realBefore = Time::RealTimeSinceStartup();
            const double gameBefore = Time::GameTime();
            source += r.frame;
            TickFrameClock(clock, engine);
            engine.Frame();
            EXPECT_NEAR(Time::RealFrameTime(), r.frame, 1e-6);
            EXPECT_NEAR(Time::RealTimeSinceStartup() - realBefore, r.frame, 1e-9);
            EXPECT_NEAR(Time::GameTime() - gameBefore, r.frame * r.scale, 1e-6);
        }
    }
    // A resume after minimising is still one long frame, capped at the project's value.
    Time::SetTimeScale(0.1f);
    Time::SetMaxFrameTime(projectCap * 0.1f);
    const double before = Time::RealTimeSinceStartup();
    source += 600;
    TickFrameClock(clock, engine);
    engine.Frame();
    EXPECT_NEAR(Time::RealTimeSinceStartup() - before, projectCap, 1e-6);
}

} // namespace
} // namespace sb
