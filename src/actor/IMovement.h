#pragma once
#include "platform/math/Math.h"

namespace sb {

// A walking or dashing body as others see it.
class IMovement {
public:
    virtual ~IMovement() = default;
    virtual bool IsMoving() const = 0;
    virtual Vec3 BodyVelocity() const = 0;
};

} // namespace sb
