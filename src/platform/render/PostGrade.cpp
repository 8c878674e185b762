/*
 * Turns the time scale into a grade amount from 0 to 1 and blends saturation and tint between
 * their normal and slow-motion values by it.
 */
#include "platform/render/PostGrade.h"

#include "platform/render/RenderSettings.h"

#include <algorithm>
#include <cmath>

namespace sb {

float PostGrade::TargetFor(float timeScale, const RenderSettings& s) {
    if (!std::isfinite(timeScale)) return 0;
    // With fullSlowTimeScale 0.2, a scale of 0.8 gives 0.2 / 0.8 = 0.25, eased below to about
    // 0.156.
    const float t = std::clamp((1 - timeScale) / (1 - s.fullSlowTimeScale), 0.0f, 1.0f);
    // Eased at both ends, so the grade creeps in as the scale starts to drop and settles as it lands.
    return t * t * (3 - 2 * t);
}

void PostGrade::Follow(float timeScale, float realSeconds, const RenderSettings& s) {
    const float target = TargetFor(timeScale, s);
    if (!(s.gradeEaseSeconds > 0)) {
        amount_ = target;
        return;
    }
    // With an ease of 0.5 s, a frame of 0.1 s moves at most 0.2; a negative or non-finite time
    // moves nothing.
    const float step = std::isfinite(realSeconds) ? std::max(realSeconds, 0.0f) / s.gradeEaseSeconds : 0;
    amount_ = amount_ < target ? std::min(target, amount_ + step) : std::max(target, amount_ - step);
}

void PostGrade::Snap(float timeScale, const RenderSettings& s) { amount_ = TargetFor(timeScale, s); }

float PostGrade::Saturation(const RenderSettings& s) const {
    return s.saturation + (s.slowSaturation - s.saturation) * amount_;
}

Vec3 PostGrade::Tint(const RenderSettings& s) const {
    const Vec3 slow = Vec3(s.slowTint) * s.slowBrightness;
    return Vec3(1) + (slow - Vec3(1)) * amount_;
}

} // namespace sb
