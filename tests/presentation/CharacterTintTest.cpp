// The colour rules of the figures: a dead body's tint and a fuse's blink.
#include "presentation/Blink.h"
#include "presentation/DeadBodyTint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace sb {
namespace {

// The Rec. 601 luma weights, which add up to 1, so a grey's luma equals its channel value.
float Luma(Color c) { return 0.299f * c.x + 0.587f * c.y + 0.114f * c.z; }
// The spread between the strongest and weakest channel; zero for any grey.
float Chroma(Color c) { return std::max({c.x, c.y, c.z}) - std::min({c.x, c.y, c.z}); }

TEST(DeadBodyTint, TintsFromTheBaseColourToADarkGreyedCopy) {
    struct Case {
        Color base;
        float amount;
    };
    const Case cases[] = {{{0.9f, 0.2f, 0.2f, 1}, 0}, {{0.9f, 0.2f, 0.2f, 1}, 0.5f}, {{0.9f, 0.2f, 0.2f, 1}, 1},
                          {{0.2f, 0.5f, 0.9f, 0.5f}, 1}, {{0.6f, 0.6f, 0.6f, 1}, 1}, {{0.9f, 0.2f, 0.2f, 1}, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        const Color out = DeadBodyTint::Tinted(c.base, c.amount, 0.5f, 0.3f);
        // Amounts above 1 count as 1, so the last row, with 3, must match the full tint.
        const float t = std::min(c.amount, 1.0f);
        EXPECT_EQ(out.w, c.base.w) << "alpha is kept";
        EXPECT_NEAR(Luma(out), Luma(c.base) * (1 - 0.5f * t), 1e-4f) << "brightness eases to half";
        if (t == 0) EXPECT_EQ(out, c.base);
        // Scaling by 0.5 for darkness and 0.3 for the colour kept turns the first base's spread of
        // 0.9 - 0.2 = 0.7 into 0.105.
        if (t == 1) EXPECT_NEAR(Chroma(out), Chroma(c.base) * 0.5f * 0.3f, 1e-4f) << "and most colour goes";
    }
}

TEST(Blink, PulsesOncePerPeriodBetweenOffAndOn) {
    Blink b;
    b.period = 0.5f;
    EXPECT_NEAR(b.Level(0), 0, 1e-6f);
    EXPECT_NEAR(b.Level(0.1), 1, 1e-5f) << "lit a fifth of the way in";
    EXPECT_NEAR(b.Level(0.5), 0, 1e-5f) << "and out again by the period's end";
    EXPECT_NEAR(b.Level(0.35), b.Level(0.85), 1e-5f) << "every period the same";
    float previous = b.Level(0);
    for (int i = 1; i <= 100; ++i) {
        // Steps of 5 ms across one period: the rise from 0 to 1 takes 20 of them, 0.05 each on
        // average, well under the limit.
        const float level = b.Level(0.5 * i / 100.0);
        EXPECT_LE(std::abs(level - previous), 0.2f) << "no jumps between frames at 60 Hz or faster";
        previous = level;
    }
    Blink shifted;
    shifted.period = b.period;
    // The phase is a fraction of the period: 0.5 of 0.5 s is the 0.25 s compared below.
    shifted.phase = 0.5f;
    EXPECT_NEAR(shifted.Level(0), b.Level(0.25), 1e-5f) << "a phase shifts the pulse";
}

} // namespace
} // namespace sb
