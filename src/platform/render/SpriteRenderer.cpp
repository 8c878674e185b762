/*
 * Exposes the sprite's fields to reflection and lists it in the render registry from activation to
 * deactivation.
 */
#include "platform/render/SpriteRenderer.h"

#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"

namespace sb {

SB_REGISTER_COMPONENT(SpriteRenderer);

void SpriteRenderer::Reflect(Fields& f) {
    f("sprite", sprite);
    f("size", size);
    f("color", color);
    f("emissive", emissive);
    // At the limit of 16 the colour is drawn at 17 times its value.
    f.Require(emissive >= 0 && emissive <= 16, "emissive", "must be from 0 to 16");
    f("facing", facing);
    f("maskInteraction", maskInteraction);
}

void SpriteRenderer::OnActivate() { RenderRegistry::Get().sprites.Add(*this); }
void SpriteRenderer::OnDeactivate() { RenderRegistry::Get().sprites.Remove(*this); }

} // namespace sb
