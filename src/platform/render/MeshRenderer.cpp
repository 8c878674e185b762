/*
 * Names a mesh's fields for reflection, bounds its glow, and enters the component in the shared
 * mesh list on activation, taking it out on deactivation.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"

namespace sb {

SB_REGISTER_COMPONENT(MeshRenderer);

void MeshRenderer::Reflect(Fields& f) {
    f("mesh", mesh);
    f("color", color);
    f("castShadows", castShadows);
    f("emissive", emissive);
    f.Require(emissive >= 0 && emissive <= 16, "emissive", "must be from 0 to 16");
}

void MeshRenderer::OnActivate() { RenderRegistry::Get().meshes.Add(*this); }
void MeshRenderer::OnDeactivate() { RenderRegistry::Get().meshes.Remove(*this); }

} // namespace sb
