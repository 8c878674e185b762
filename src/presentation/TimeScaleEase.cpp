#include "presentation/TimeScaleEase.h"

#include "platform/Time.h"
#include "platform/TypeRegistry.h"
#include "platform/tween/Tween.h"
#include "platform/tween/TweenSystem.h"

#include <algorithm>

namespace sb {

SB_REGISTER_COMPONENT(TimeScaleEase);

TimeScaleEase::TimeScaleEase() { timer_.OnTick().Subscribe(this, &TimeScaleEase::Tick); }

// The tweens' clock follows every change; its system is made with this, not at the first ease.
void TimeScaleEase::OnCreate() { TweenSystem::Get(); }

void TimeScaleEase::Begin(float scale, float duration) {
    Finish();
    const float start = Time::TimeScale();
    change_ = Change{scale, duration, start, scale - start};
    timer_.SetEndValue(duration);
    timer_.Start();
}

void TimeScaleEase::Finish() {
    if (Running()) timer_.Complete();
}

// Each tick adds its share to the current scale rather than recomputing from the start; the clamp
// keeps the last, whole-length tick of a completion from overshooting.
void TimeScaleEase::Tick(float realSeconds) {
    const Change& c = change_;
    float next = Time::TimeScale() + realSeconds / c.switchDuration * c.differ;
    next = c.differ < 0 ? std::clamp(next, c.scale, c.startTimeScale) : std::clamp(next, c.startTimeScale, c.scale);
    Tween::SetTimeScale(1 / next);
    Apply(next);
}

void TimeScaleEase::Apply(float scale) {
    const float ratio = Time::TimeScale() / scale;
    Time::SetTimeScale(scale);
    Time::SetPhysicsStep(Time::PhysicsStep() / ratio);
    Time::SetMaxFrameTime(Time::MaxFrameTime() / ratio);
}

} // namespace sb
