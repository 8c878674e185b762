#pragma once
#include "platform/audio/SoundClip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace sb {

// The pieces the synthesiser of effect sounds and of the music bed share.
inline constexpr double Pi = 3.14159265358979323846;

// xorshift32: the sounds' own numbers, so a seed always renders the same noise and nothing else
// in the game is touched.
struct SynthRandom {
    uint32_t state;
    explicit SynthRandom(uint32_t seed) : state(seed ? seed : 0x9e3779b9u) {}
    uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    float Bipolar() { return static_cast<float>(Next() >> 8) / 8388608.0f - 1.0f; }
};

// One voice of a wave with a running phase, so a sweeping frequency never clicks.
struct Oscillator {
    double phase = 0; // 0..1
    float held = 0;   // the noise wave's current value

    float Next(SoundWave wave, double hz, float duty, SynthRandom& random) {
        const double before = phase;
        phase += hz / SoundClip::SampleRate;
        const bool wrapped = phase >= 1.0;
        phase -= std::floor(phase);
        switch (wave) {
        case SoundWave::Square: return phase < duty ? 0.8f : -0.8f;
        case SoundWave::Saw: return static_cast<float>(2.0 * phase - 1.0) * 0.8f;
        case SoundWave::Sine: return static_cast<float>(std::sin(2.0 * Pi * phase));
        case SoundWave::Triangle: return static_cast<float>(phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase);
        case SoundWave::Noise:
            // Sample and hold, eight new values a period: the frequency colours the noise.
            if (wrapped || static_cast<int>(before * 8) != static_cast<int>(phase * 8)) held = random.Bipolar();
            return held;
        }
        return 0;
    }
};

// One-pole filters: gentle slopes that suit retro effects and cost two multiplies.
struct OnePole {
    float state = 0;
    float last = 0;
    static float Coefficient(float hz) {
        const float c = 1.0f - std::exp(static_cast<float>(-2.0 * Pi * hz / SoundClip::SampleRate));
        return std::clamp(c, 0.0f, 1.0f);
    }
    float LowPass(float in, float hz) {
        state += Coefficient(hz) * (in - state);
        return state;
    }
    float HighPass(float in, float hz) {
        state += Coefficient(hz) * (in - state);
        return in - state;
    }
};

// A loop is heard over its seam: a short cross-fade of the end into the start hides the jump.
inline void SmoothLoopSeam(std::vector<float>& samples) {
    const size_t fade = std::min<size_t>(samples.size() / 4, SoundClip::SampleRate / 100);
    if (fade < 2) return;
    const size_t n = samples.size();
    for (size_t i = 0; i < fade; ++i) {
        const float w = static_cast<float>(i) / static_cast<float>(fade);
        samples[i] = samples[i] * w + samples[n - fade + i] * (1 - w);
    }
    samples.resize(n - fade);
}

} // namespace sb
