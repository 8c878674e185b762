#pragma once
// Listening to the loopback device's samples: a tap that keeps them, and the measures the tests
// take from them (level, peak, zero crossings, where a sound starts and ends).
#include "platform/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

namespace sb::test {

struct SampleTap final : AudioTap {
    std::vector<float> samples; // interleaved stereo
    void OnSamples(std::span<const float> stereo) override { samples.insert(samples.end(), stereo.begin(), stereo.end()); }
    size_t Frames() const { return samples.size() / 2; }
    float Left(size_t frame) const { return samples[2 * frame]; }
};

// The level and peak of what was heard since the last Reset, keeping no samples: a tap for runs
// that count the heap.
struct LevelMeter final : AudioTap {
    double sum = 0;
    size_t frames = 0;
    float peak = 0;
    void OnSamples(std::span<const float> stereo) override {
        for (float v : stereo) {
            sum += double(v) * v;
            peak = std::max(peak, std::fabs(v));
        }
        frames += stereo.size() / 2;
    }
    void Reset() { sum = 0, frames = 0, peak = 0; }
    double Rms() const { return frames ? std::sqrt(sum / double(2 * frames)) : 0; }
};

// Frames from..to of a tap, measured on the left channel (a centred sound is alike on both).
struct Span {
    const SampleTap& tap;
    size_t from = 0, to = 0;

    float Peak() const {
        float p = 0;
        for (size_t i = 2 * from; i < 2 * to; ++i) p = std::max(p, std::fabs(tap.samples[i]));
        return p;
    }
    double Rms() const {
        double sum = 0;
        for (size_t i = 2 * from; i < 2 * to; ++i) sum += double(tap.samples[i]) * tap.samples[i];
        return to > from ? std::sqrt(sum / double(2 * (to - from))) : 0;
    }
    // The first and one past the last frame louder than `floor`.
    size_t Onset(float floor = 1e-3f) const {
        for (size_t f = from; f < to; ++f)
            if (std::fabs(tap.Left(f)) > floor) return f;
        return to;
    }
    size_t End(float floor = 1e-3f) const {
        for (size_t f = to; f > from; --f)
            if (std::fabs(tap.Left(f - 1)) > floor) return f;
        return from;
    }
    // Sign changes a second, between the onset and the end.
    double CrossingsPerSecond() const {
        const size_t a = Onset(), b = End();
        if (b <= a + 1) return 0;
        size_t n = 0;
        for (size_t f = a + 1; f < b; ++f) n += (tap.Left(f - 1) < 0) != (tap.Left(f) < 0);
        return double(n) * AudioSystem::SampleRate / double(b - a);
    }
};

} // namespace sb::test
