#pragma once
#include "platform/Component.h"
#include "platform/math/Math.h"
#include "platform/render/RenderRegistry.h"

namespace sb {

// The sun: a directional light shining along its entity's +z, plus the ambient colour that fills
// the side facing away. The first active light lights the scene; with none, meshes show their
// plain colour and cast no shadows.
class Light final : public Component {
public:
    std::string_view TypeName() const override { return "Light"; }
    void Reflect(Fields& f) override;

    Color color{1, 0.96f, 0.9f, 1};
    float intensity = 1;
    Color ambient{0.35f, 0.38f, 0.45f, 1};

    Vec3 Direction() const; // unit, the way the light travels

protected:
    void OnActivate() override;
    void OnDeactivate() override;

private:
    friend class RenderList<Light>;
    RenderListSlot renderSlot_;
};

} // namespace sb
