#include "player/PlayerControlSettings.h"

#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"

namespace sb {

void PlayerControlSettings::Reflect(Fields& f) {
    f("maxSpeed", maxSpeed);
    f("maxAcceleration", maxAcceleration);
    f("maxMovementTime", maxMovementTime);
    f("maxSlowdownAcceleration", maxSlowdownAcceleration);
    // The dash time is maxMovementTime + maxSpeed / maxAcceleration: a zero would be a division by
    // zero, and a zero rate a dash that never starts or never stops.
    f.Require(maxSpeed > 0, "maxSpeed", "must be positive");
    f.Require(maxAcceleration > 0, "maxAcceleration", "must be positive (the dash time divides by it)");
    f.Require(maxMovementTime >= 0, "maxMovementTime", "must not be negative");
    f.Require(maxSlowdownAcceleration > 0, "maxSlowdownAcceleration", "must be positive (or the dash never stops)");
}

SB_REGISTER_DATA_ASSET(PlayerControlSettings);

} // namespace sb
