#include "core/ListUtills.h"

#include "platform/Engine.h"

namespace sb {

namespace {
constexpr uint64_t DefaultSeed = 0x5EED5B1ADEull;

struct RandomState {
    uint64_t run = 0;
    uint64_t state = DefaultSeed;
};

RandomState& State() {
    static RandomState s;
    const uint64_t run = Engine::RunId();
    if (s.run != run) {
        s.run = run;
        s.state = DefaultSeed;
    }
    return s;
}

// splitmix64: tiny, fast, and good enough to pick list elements.
uint64_t Next(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
} // namespace

void ListUtills::SetRandomSeed(uint64_t seed) { State().state = seed; }

uint64_t ListUtills::RandomBelow(uint64_t bound) {
    uint64_t& state = State().state;
    // Rejecting the short top range keeps every index equally likely.
    const uint64_t threshold = (0 - bound) % bound;
    for (;;) {
        const uint64_t r = Next(state);
        if (r >= threshold) return r % bound;
    }
}

} // namespace sb
