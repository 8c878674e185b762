// The web build's floating-point to_chars/from_chars stand-in must write and read exactly what
// the desktop's standard library does, or a trace from the browser and one from the desktop would
// differ in text where the numbers agree, and a recording would not replay the same bits.
#include "platform/web/FloatChars.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace sb {
namespace {

template <class T>
std::string Library(T v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : "<error>";
}

template <class T>
std::string StandIn(T v) {
    char buf[64];
    auto [end, ec] = float_chars::ShortestChars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : "<error>";
}

template <class T>
void ExpectSameText(T v) {
    ASSERT_EQ(StandIn(v), Library(v)) << "bits " << std::bit_cast<std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>(v);
}

TEST(FloatChars, WritesWhatTheLibraryWritesForEdgeValues) {
    const double doubles[] = {0.0, -0.0, 1.0, -1.0, 0.1, 1.0 / 3.0, 100.0, 1e21, 1e22, 123456789012345680.0,
                              1e-5, 1.5e-5, 0.0001, 1e-7, 5e-324, DBL_MIN, DBL_MAX, 9007199254740993.0,
                              1.0 / 60.0, 0.016666666666666666, 2.0 / 60.0, 0.05, 270.0, 1e15, 1e16, 1e17,
                              123.456, -0.000123, 4.35, 0.3};
    for (double d : doubles) ExpectSameText(d);
    const float floats[] = {0.0f, -0.0f, 1.0f, 0.1f, 1.0f / 3.0f, 1e10f, 1e-10f, FLT_MIN, FLT_MAX, 16777217.0f,
                            14.0f, 0.35f, 1e-45f, 3.0e38f, 2.5f, 1e7f, 1e8f, 123456.7f};
    for (float f : floats) ExpectSameText(f);
}

TEST(FloatChars, WritesWhatTheLibraryWritesForPowersOfTwo) {
    // A power of two has a narrower gap below it than above, where the nearest text of a length
    // may miss while a farther one of the same length still reads back.
    for (int e = -1074; e <= 1023; ++e) ExpectSameText(std::ldexp(1.0, e));
    for (int e = -149; e <= 127; ++e) ExpectSameText(std::ldexp(1.0f, e));
}

TEST(FloatChars, WritesWhatTheLibraryWritesForRandomBits) {
    std::mt19937_64 random(20261224);
    for (int i = 0; i < 30000; ++i) {
        const double d = std::bit_cast<double>(random());
        if (std::isfinite(d)) ExpectSameText(d);
        const float f = std::bit_cast<float>(static_cast<uint32_t>(random()));
        if (std::isfinite(f)) ExpectSameText(f);
    }
    // Values of the size the game's trace holds: positions, velocities, times.
    std::uniform_real_distribution<double> game(-1000.0, 1000.0);
    for (int i = 0; i < 20000; ++i) {
        ExpectSameText(game(random));
        ExpectSameText(static_cast<float>(game(random)));
    }
}

TEST(FloatChars, ReadsWhatTheLibraryReads) {
    struct Case {
        const char* text;
    };
    const Case cases[] = {{"0"}, {"-0"}, {"1.5"}, {"0.016666666666666666"}, {"1e-5"}, {"1E5"}, {"1e"}, {"1e+"},
                          {"1.e3"}, {".5"}, {"."}, {"-"}, {"+1"}, {" 1"}, {"0x10"}, {"nan"}, {"NaN"}, {"-nan"},
                          {"inf"}, {"-Infinity"}, {"infinit"}, {"nan(123)"}, {"nan(12"}, {"1e400"}, {"-1e400"},
                          {"1e-400"}, {"12abc"}, {"4.9e-324"}, {"1.7976931348623157e308"}, {""}, {"abc"},
                          {"3.4028235e38"}, {"3.5e38"}, {"1e-46"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string s = c.text;
        const char* first = s.data();
        const char* last = s.data() + s.size();
        double a = 7, b = 7;
        auto ra = std::from_chars(first, last, a);
        auto rb = float_chars::ReadChars(first, last, b);
        EXPECT_EQ(rb.ec, ra.ec);
        EXPECT_EQ(rb.ptr - first, ra.ptr - first);
        EXPECT_EQ(std::bit_cast<uint64_t>(b), std::bit_cast<uint64_t>(a)) << a << " vs " << b;
        float fa = 7, fb = 7;
        auto rfa = std::from_chars(first, last, fa);
        auto rfb = float_chars::ReadChars(first, last, fb);
        EXPECT_EQ(rfb.ec, rfa.ec);
        EXPECT_EQ(rfb.ptr - first, rfa.ptr - first);
        EXPECT_EQ(std::bit_cast<uint32_t>(fb), std::bit_cast<uint32_t>(fa)) << fa << " vs " << fb;
    }
}

TEST(FloatChars, RoundTripsEveryWrittenValue) {
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        const double d = std::bit_cast<double>(random());
        if (!std::isfinite(d)) continue;
        char buf[64];
        auto w = float_chars::ShortestChars(buf, buf + sizeof buf, d);
        double back = 0;
        auto r = float_chars::ReadChars(buf, w.ptr, back);
        ASSERT_EQ(r.ec, std::errc());
        ASSERT_EQ(std::bit_cast<uint64_t>(back), std::bit_cast<uint64_t>(d));
    }
}

TEST(FloatChars, RefusesATooSmallBuffer) {
    char buf[3];
    auto r = float_chars::ShortestChars(buf, buf + sizeof buf, 123.25);
    EXPECT_EQ(r.ec, std::errc::value_too_large);
    EXPECT_EQ(r.ptr, buf + sizeof buf);
}

} // namespace
} // namespace sb
