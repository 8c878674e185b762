#include "platform/render/MeshRenderer.h"

#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"

namespace sb {

SB_REGISTER_COMPONENT(MeshRenderer);

void MeshRenderer::Reflect(Fields& f) {
    f("mesh", mesh);
    f("color", color);
    f("castShadows", castShadows);
}

void MeshRenderer::OnActivate() { RenderRegistry::Get().meshes.Add(*this); }
void MeshRenderer::OnDeactivate() { RenderRegistry::Get().meshes.Remove(*this); }

} // namespace sb
