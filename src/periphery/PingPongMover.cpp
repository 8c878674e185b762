/*
 * Moves an entity along a cosine curve, computing each position afresh from the start and the
 * summed time, so rounding errors don't pile up in the position.
 */
#include "periphery/PingPongMover.h"

#include "platform/Reflect.h"
#include "platform/Time.h"
#include "platform/Transform.h"
#include "platform/TypeRegistry.h"

#include <cmath>

namespace sb {

void PingPongMover::Reflect(Fields& f) {
    f("offset", offset);
    f("period", period);
    f.Require(period > 0, "period", "must be positive");
}

void PingPongMover::OnCreate() { start_ = GetTransform().LocalPosition(); }

Vec3 PingPongMover::LocalPositionAt(Vec3 start, Vec3 offset, float period, double elapsed) {
    // Smooth at both ends: half a cosine wave out and back per period.
    const double phase = 2 * 3.14159265358979323846 * elapsed / period;
    // Runs from 0 to 1 and back: with period 4 and offset (4, 0, 0), 1 s gives 0.5 (x + 2), 2 s
    // gives 1 (x + 4) and 4 s gives 0 again.
    const float along = static_cast<float>(0.5 - 0.5 * std::cos(phase));
    return start + offset * along;
}

void PingPongMover::OnPhysicsStep() {
    time_ += Time::FrameTime();
    GetTransform().SetLocalPosition(LocalPositionAt(start_, offset, period, time_));
}

SB_REGISTER_COMPONENT(PingPongMover);

} // namespace sb
