#pragma once
#include "platform/math/Math.h"

namespace sb {

// The follow camera's shake: a kick that fades out over its real-time duration, added by the rig
// to its placement after its own rules (so it never feeds back into the follow). The wobble is a
// fixed sum of sines of the time since the kick, so the same kicks give the same offsets. A
// stronger kick replaces a weaker one still fading; a weaker one leaves it alone. "Reduce motion"
// drops kicks and stills one under way. The state belongs to the run.
class CameraShake {
public:
    // `amplitude` in world units at the start, fading with the square of the time left.
    static void Kick(float amplitude, float duration);
    // Moves the shake on by `realDt` seconds and returns the offset across the view (x along the
    // camera's right, y along its up).
    static Vec2 Advance(float realDt);
    // The strength left (world units); 0 when still.
    static float Strength();
    static void Reset();
};

} // namespace sb
