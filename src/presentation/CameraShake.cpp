/*
 * Keeps a single shake in a function-local static: Kick loads it, and Advance spends time from it
 * and returns the offset. Strength is recomputed from the elapsed time, not stored. Access goes
 * through State(), which starts afresh when the run id changes.
 */
#include "presentation/CameraShake.h"

#include "platform/Engine.h"
#include "core/PlayerSettings.h"

#include <cmath>
#include <cstdint>

namespace sb {

namespace {

struct ShakeState {
    uint64_t run = 0;
    float amplitude = 0;
    float duration = 0;
    float elapsed = 0;
};

ShakeState& State() {
    static ShakeState s;
    if (s.run != Engine::RunId()) s = ShakeState{Engine::RunId()};
    return s;
}

float StrengthOf(const ShakeState& s) {
    if (s.duration <= 0 || s.elapsed >= s.duration) return 0;
    // Halfway through, an amplitude of 0.4 is down to 0.4 * 0.5 * 0.5 = 0.1.
    const float left = 1 - s.elapsed / s.duration;
    return s.amplitude * left * left;
}

} // namespace

void CameraShake::Kick(float amplitude, float duration) {
    // Written as !(x > 0) so that NaN is refused too.
    if (!(amplitude > 0) || !(duration > 0) || PlayerSettings::IsOn(Setting::ReduceMotion)) return;
    ShakeState& s = State();
    if (amplitude < StrengthOf(s)) return;
    s.amplitude = amplitude;
    s.duration = duration;
    s.elapsed = 0;
}

Vec2 CameraShake::Advance(float realDt) {
    ShakeState& s = State();
    if (s.amplitude <= 0) return Vec2(0);
    const float strength = StrengthOf(s);
    const float t = s.elapsed;
    // Strength and t were read before this step, so the first call after a kick has full strength;
    // fmax stops a negative step from rewinding.
    s.elapsed += std::fmax(realDt, 0.0f);
    if (strength <= 0 || PlayerSettings::IsOn(Setting::ReduceMotion)) {
        s.amplitude = 0;
        return Vec2(0);
    }
    // Incommensurate rates around 8-11 Hz: a jolt, not a sway, and never a visible loop.
    const float x = 0.6f * std::sin(t * 53.0f) + 0.4f * std::sin(t * 71.0f + 1.3f);
    // The weights add up to 1, which keeps each axis within the current strength.
    const float y = 0.6f * std::sin(t * 59.0f + 0.7f) + 0.4f * std::sin(t * 67.0f + 2.1f);
    return Vec2(x, y) * strength;
}

float CameraShake::Strength() { return StrengthOf(State()); }

void CameraShake::Reset() { State() = ShakeState{Engine::RunId()}; }

} // namespace sb
