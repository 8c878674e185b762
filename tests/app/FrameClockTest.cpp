#include "app/FrameClock.h"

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

} // namespace
} // namespace sb
