#pragma once
#include "platform/math/Math.h"
#include "platform/tween/Ease.h"
#include "platform/tween/TweenHandle.h"

#include <functional>

namespace sb {

// The tweening library as game code uses it. A tween calls `apply` with a value moving from
// `from` to `to` over `duration` seconds, shaped by its ease (OutQuad unless set). Tweens advance
// at step 9 of the frame, after the late updates, in creation order: scaled ones with the frame
// time, unscaled ones with real time, both multiplied by the library's own time scale. A tween
// ticks first in the frame after (or the frame of, when created before step 9) its creation; its
// final tick applies exactly `to`, then runs the on-complete callback. A zero (or negative)
// duration completes at the first tick.
//
// Tweens belong to the current run: they live in the engine's TweenSystem, so a new Engine starts
// with none and the library's time scale back at 1. Creating a tween needs a running engine;
// asking about or killing one without an engine is harmless.
class Tween {
public:
    static TweenHandle Float(float from, float to, float duration, std::function<void(float)> apply);
    static TweenHandle Vector(Vec3 from, Vec3 to, float duration, std::function<void(Vec3)> apply);

    static bool IsActive(TweenHandle handle);
    // Without `complete` the tween just stops: no final apply, no on-complete. With it, the tween
    // applies `to` and runs its on-complete before it goes.
    static void Kill(TweenHandle handle, bool complete = false);
    static void KillAll(bool complete = false);

    // Multiplies the delta of every tween, scaled and unscaled alike. Negative or NaN means 0.
    static void SetTimeScale(float scale);
    static float TimeScale();

    static int ActiveCount();
};

} // namespace sb
