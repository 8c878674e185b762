#pragma once
#include "platform/Component.h"
#include "platform/math/Math.h"
#include "platform/render/PrimitiveMesh.h"
#include "platform/render/RenderRegistry.h"

namespace sb {

// Draws one of the built-in primitives at its entity's placement in a flat material colour, lit
// by the scene's light. Opaque: the colour's alpha is ignored. All renderers of one primitive
// are drawn together in one instanced call per pass.
class MeshRenderer final : public Component {
public:
    std::string_view TypeName() const override { return "MeshRenderer"; }
    void Reflect(Fields& f) override;

    PrimitiveType mesh = PrimitiveType::Box;
    Color color{1};
    bool castShadows = true;
    // Glow: 0 is lit as usual; above it the colour × emissive is added on top, past what any
    // lit surface reaches, so the post pass's bloom picks it up (bullets, the portal, blasts).
    float emissive = 0;

protected:
    void OnActivate() override;
    void OnDeactivate() override;

private:
    friend class RenderList<MeshRenderer>;
    RenderListSlot renderSlot_;
};

} // namespace sb
