/*
 * Counts real time up to the duration and works out the eased, dimmed alpha from it whenever
 * asked.
 */
#include "platform/ui/UiFade.h"

#include "platform/Reflect.h"
#include "platform/Time.h"
#include "platform/TypeRegistry.h"

#include <algorithm>
#include <cmath>

namespace sb {

SB_REGISTER_COMPONENT(UiFade);

void UiFade::Reflect(Fields& f) {
    f("from", from);
    f("to", to);
    f("duration", duration);
    f.Require(from >= 0 && from <= 1, "from", "must be 0..1");
    f.Require(to >= 0 && to <= 1, "to", "must be 0..1");
    f.Require(duration >= 0 && duration <= 60, "duration", "must be 0..60 seconds");
}

// A zero duration returns before the division; from 0 to 1 undimmed, a quarter of the time gives
// 0.0625 * 2.5 = 0.15625.
float UiFade::Alpha() const {
    if (!(duration > 0) || elapsed_ >= duration) return to * dim_;
    const float t = elapsed_ / duration;
    const float eased = t * t * (3 - 2 * t); // smoothstep: no jump at either end
    return (from + (to - from) * eased) * dim_;
}

// NaN would pass through the clamp, so non-finite values become 1, undimmed.
void UiFade::SetDim(float dim) { dim_ = std::isfinite(dim) ? std::clamp(dim, 0.0f, 1.0f) : 1.0f; }

void UiFade::OnUpdate() {
    if (elapsed_ < duration) elapsed_ = std::min(duration, elapsed_ + Time::UiFrameTime());
}

} // namespace sb
