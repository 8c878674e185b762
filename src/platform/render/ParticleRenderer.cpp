/*
 * Names the blend, texture and glow fields for reflection; unlike lines and meshes, this component
 * joins no render list.
 */
#include "platform/render/ParticleRenderer.h"

#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"

namespace sb {

SB_REGISTER_COMPONENT(ParticleRenderer);

void ParticleRenderer::Reflect(Fields& f) {
    f("blendMode", blendMode);
    f("texture", texture);
    f("emissive", emissive);
    f.Require(emissive >= 0 && emissive <= 16, "emissive", "must be from 0 to 16");
}

} // namespace sb
