#pragma once
#include "platform/DataAsset.h"

namespace sb {

// Tuning of the dash. Every value is divided by or drives a rate, so all must be positive; the
// loader refuses zero or negative values with the field named.
class PlayerControlSettings final : public DataAsset {
public:
    float maxSpeed = 0;
    float maxAcceleration = 0;
    float maxMovementTime = 0;
    float maxSlowdownAcceleration = 0;

    float MaxSpeed() const { return maxSpeed; }
    float MaxAcceleration() const { return maxAcceleration; }
    float MaxMovementTime() const { return maxMovementTime; }
    float MaxSlowdownAcceleration() const { return maxSlowdownAcceleration; }

    void Reflect(Fields& f) override;
};

} // namespace sb
