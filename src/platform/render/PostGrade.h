#pragma once
#include "platform/math/Math.h"

namespace sb {

class RenderSettings;

// How far the frame is graded towards slow motion, from 0 (time runs at 1) to 1 (at or below the
// settings' fullSlowTimeScale). It follows the time scale, which the game already eases, and is
// itself rate-limited in real time, so even a scale that jumps (a level restarted mid-slow-motion)
// fades instead of stepping. CPU only: the post pass reads the colours it gives.
class PostGrade {
public:
    // The amount the time scale asks for, before easing.
    static float TargetFor(float timeScale, const RenderSettings& settings);

    // Moves towards the time scale's amount by at most realSeconds / gradeEaseSeconds.
    void Follow(float timeScale, float realSeconds, const RenderSettings& settings);
    // Lands on the time scale's amount at once (a fresh renderer, a first frame).
    void Snap(float timeScale, const RenderSettings& settings);
    float Amount() const { return amount_; }

    // The colour grade at the current amount: saturation, tint × brightness, contrast.
    float Saturation(const RenderSettings& settings) const;
    Vec3 Tint(const RenderSettings& settings) const;

private:
    float amount_ = 0;
};

} // namespace sb
