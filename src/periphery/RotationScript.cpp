/*
 * Each update turns the entity by its speeds times the frame time. An axis whose switch is off
 * contributes zero, so with the default switches, all off, nothing turns.
 */
#include "periphery/RotationScript.h"

#include "platform/Reflect.h"
#include "platform/Time.h"
#include "platform/Transform.h"
#include "platform/TypeRegistry.h"

namespace sb {

SB_REGISTER_COMPONENT(RotationScript);

void RotationScript::Reflect(Fields& f) {
    f("speedx", speedx);
    f("speedy", speedy);
    f("speedz", speedz);
    f("X", X);
    f("Y", Y);
    f("Z", Z);
}

void RotationScript::OnUpdate() {
    const Vec3 degreesPerSecond(X ? speedx : 0.0f, Y ? speedy : 0.0f, Z ? speedz : 0.0f);
    GetTransform().Rotate(degreesPerSecond * Time::FrameTime(), Space::Self);
}

} // namespace sb
