/*
 * Puts each active Light in the shared render registry and derives its beam direction from the
 * entity's rotation.
 */
#include "platform/render/Light.h"

#include "platform/Reflect.h"
#include "platform/Transform.h"
#include "platform/TypeRegistry.h"

namespace sb {

SB_REGISTER_COMPONENT(Light);

void Light::Reflect(Fields& f) {
    f("color", color);
    f("intensity", intensity);
    f("ambient", ambient);
    f.Require(intensity >= 0, "intensity", "must not be negative");
}

void Light::OnActivate() { RenderRegistry::Get().lights.Add(*this); }
void Light::OnDeactivate() { RenderRegistry::Get().lights.Remove(*this); }

Vec3 Light::Direction() const {
    const Vec3 d = GetTransform().Rotation() * Vec3(0, 0, 1);
    const float len = glm::length(d);
    // A vector too short to normalise, or a NaN length, gives straight down instead of a division
    // by almost zero.
    return len > math::kMinDirectionLength ? d / len : Vec3(0, -1, 0);
}

} // namespace sb
