#include "platform/render/ParticleRenderer.h"

#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"

namespace sb {

SB_REGISTER_COMPONENT(ParticleRenderer);

void ParticleRenderer::Reflect(Fields& f) {
    f("blendMode", blendMode);
    f("texture", texture);
}

} // namespace sb
