/*
 * Evaluates easing curves from clamped progress and its complement, which mirrors the In shapes
 * into Out ones.
 */
#include "platform/tween/Ease.h"

#include "platform/math/Math.h"

namespace sb {

float EaseValue(Ease ease, float t) {
    t = math::Clamp01(t);
    const float u = 1.0f - t;
    switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1.0f - u * u;
    case Ease::InOutQuad: return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * u * u;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1.0f - u * u * u;
    case Ease::InOutCubic: return t < 0.5f ? 4.0f * t * t * t : 1.0f - 4.0f * u * u * u;
    case Ease::OutBack: {
        constexpr float s = 1.70158f;
        const float v = t - 1.0f;
        // At t = 0.5, v = -0.5 and the sum 1 - 0.338 + 0.425 is about 1.088, already past the end
        // value.
        return 1.0f + (s + 1.0f) * v * v * v + s * v * v;
    }
    }
    return t;
}

} // namespace sb
