#pragma once
#include <cstdint>

namespace sb {

// A small deterministic generator (xorshift32 behind a splitmix-style seed scramble): each
// particle system owns one, so the same seed and the same frames give the same particles on
// every machine, and systems never disturb each other's sequences.
class ParticleRandom {
public:
    explicit ParticleRandom(uint32_t seed = 1) { Seed(seed); }

    void Seed(uint32_t seed) {
        uint32_t z = seed + 0x9E3779B9u;
        z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
        z = (z ^ (z >> 13)) * 0xC2B2AE35u;
        z ^= z >> 16;
        state_ = z != 0 ? z : 0x6D2B79F5u; // xorshift never leaves 0
    }

    uint32_t NextU32() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }

    // Uniform in [0, 1): the top 24 bits fill a float's mantissa exactly.
    float Next01() { return static_cast<float>(NextU32() >> 8) * (1.0f / 16777216.0f); }
    float Range(float lo, float hi) { return lo + (hi - lo) * Next01(); }

private:
    uint32_t state_ = 1;
};

} // namespace sb
