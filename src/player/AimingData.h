#pragma once
#include "platform/math/Math.h"

namespace sb {

// One aim: its strength (0..1) and its horizontal world direction (unit, y = 0, or zero for a
// drag without length). Built once and never changed; receivers may keep a copy.
//
// A cancelled aim (the press was lost, not released: focus gone, window hidden) ends with no
// strength, no direction and `cancelled` set: the visuals go, nothing dashes, time stays as it is.
struct AimingData {
    AimingData(float Magnitude, Vec3 Direction) : magnitude(Magnitude), direction(Direction) {}
    static AimingData Cancelled() {
        AimingData d(0, Vec3(0));
        d.cancelled = true;
        return d;
    }

    float magnitude;
    Vec3 direction;
    bool cancelled = false;
};

} // namespace sb
