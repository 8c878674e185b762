/*
 * Adds up real frame time and maps it through Level to a mix of two colours, written to the
 * renderer on each update.
 */
#include "presentation/Blink.h"

#include "platform/Reflect.h"
#include "platform/Time.h"
#include "platform/TypeRegistry.h"
#include "platform/render/MeshRenderer.h"

#include <cmath>

namespace sb {

SB_REGISTER_COMPONENT(Blink);

void Blink::Reflect(Fields& f) {
    f("renderer", renderer);
    f("onColor", onColor);
    f("offColor", offColor);
    f("period", period);
    f("phase", phase);
    f.Require(period >= 0.05f && period <= 60, "period", "must be 0.05 to 60 seconds");
    f.Require(phase >= 0 && phase <= 1, "phase", "must be 0 to 1");
}

float Blink::Level(double seconds) const {
    // Kept in double so the fraction stays fine after long running. The phase only shifts the
    // start, and 0 and 1 look the same.
    const double cycles = seconds / static_cast<double>(period) + static_cast<double>(phase);
    const float x = static_cast<float>(cycles - std::floor(cycles));
    // Quick to light, slower to fade: a spark that catches, then dies down.
    const float pulse = x < 0.2f ? x / 0.2f : 1 - (x - 0.2f) / 0.8f;
    // Flattens the curve at peak and trough. With period 0.6 and phase 0, both 0.06 s (x 0.1) and
    // 0.36 s (x 0.6) give pulse 0.5 and level 0.5.
    return pulse * pulse * (3 - 2 * pulse);
}

void Blink::OnCreate() {
    if (!renderer.Get()) renderer = Ref<MeshRenderer>(GetComponent<MeshRenderer>());
}

void Blink::OnUpdate() {
    elapsed_ += Time::RealFrameTime();
    if (MeshRenderer* r = renderer.Get()) r->color = glm::mix(offColor, onColor, Level(elapsed_));
}

} // namespace sb
