#include "combat/EnemySight.h"

namespace sb {

EnemySight::View EnemySight::Look(Vec3 forward, Vec3 offset) const {
    View view;
    const float distance = math::Magnitude(offset);
    // The range first: it is the cheap test, and the bot asks many times per dash.
    if (distance > trackRange || math::Angle(forward, offset) > halfFovAngle) return view;
    view.seen = true;
    view.attacks = distance <= attackRange;
    view.walks = distance <= moveRange;
    return view;
}

Quat EnemySight::Turn(Quat rotation, Vec3 offset, float frameTime) const {
    if (math::VecEquals(offset, Vec3(0))) return rotation;
    const Quat target = math::LookRotation(offset, math::Up());
    return math::Slerp(rotation, target, math::Clamp01(frameTime * turnRate));
}

} // namespace sb
