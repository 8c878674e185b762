#pragma once
#include "platform/math/Math.h"

namespace sb {

// One aim: its strength (0..1) and its horizontal world direction (unit, y = 0, or zero for a
// drag without length). Built once and never changed; receivers may keep a copy.
struct AimingData {
    AimingData(float Magnitude, Vec3 Direction) : magnitude(Magnitude), direction(Direction) {}

    float magnitude;
    Vec3 direction;
};

} // namespace sb
