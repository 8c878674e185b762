#pragma once
#include "platform/Component.h"
#include "platform/math/Math.h"

namespace sb {

// Moves its entity back and forth between where it starts and start + offset, taking `period`
// seconds of game time for the way there and back; for moving hazards and platforms. With a
// kinematic body the physics sees the speed of the move.
class PingPongMover final : public Component {
public:
    Vec3 offset{4, 0, 0};
    float period = 4;

    void Reflect(Fields& f) override;

protected:
    void OnCreate() override;
    void OnPhysicsStep() override;

private:
    Vec3 start_{0};
    double time_ = 0;
};

} // namespace sb
