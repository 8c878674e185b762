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

    // The move's rule: where the entity stands (locally) `elapsed` game seconds after it started
    // from `start`. The mover places its entity by it each physics step; the bot foresees hazards
    // with the same call.
    static Vec3 LocalPositionAt(Vec3 start, Vec3 offset, float period, double elapsed);
    Vec3 StartPosition() const { return start_; }
    double Elapsed() const { return time_; }

protected:
    void OnCreate() override;
    void OnPhysicsStep() override;

private:
    Vec3 start_{0};
    double time_ = 0;
};

} // namespace sb
