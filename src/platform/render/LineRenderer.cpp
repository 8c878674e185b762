/*
 * Names a line's fields for reflection with their limits, and keeps the line in the shared
 * registry's list just while it is active.
 */
#include "platform/render/LineRenderer.h"

#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"

namespace sb {

SB_REGISTER_COMPONENT(LineRenderer);

void LineRenderer::Reflect(Fields& f) {
    f("points", points);
    f("width", width);
    f("color", color);
    f("emissive", emissive);
    // Both limits are inclusive: at 16 the colour is drawn at 17 times its value.
    f.Require(emissive >= 0 && emissive <= 16, "emissive", "must be from 0 to 16");
    f("texture", texture);
    f("textureMode", textureMode);
    f("textureOffset", textureOffset);
    f("useWorldSpace", useWorldSpace);
    f.Require(width >= 0, "width", "must not be negative");
}

void LineRenderer::OnActivate() { RenderRegistry::Get().lines.Add(*this); }
void LineRenderer::OnDeactivate() { RenderRegistry::Get().lines.Remove(*this); }

} // namespace sb
