#pragma once
#include "platform/Component.h"
#include "platform/Reflect.h"
#include "platform/math/Math.h"
#include "platform/render/RenderRegistry.h"

#include <string>

namespace sb {

enum class SpriteFacing {
    Up,     // lies in the entity's xz plane, texture +v along the entity's +z (ground markers)
    Camera, // turned to face the camera, texture +v up on screen
};

enum class SpriteMaskInteraction {
    None,
    VisibleInsideMask,  // shown only where some active SpriteMask covers it
    VisibleOutsideMask, // hidden where a mask covers it
};

// A textured quad `size` wide (x) and long (y) centred on its entity, tinted by `color` and
// alpha-blended over the opaque scene.
class SpriteRenderer final : public Component {
public:
    std::string_view TypeName() const override { return "SpriteRenderer"; }
    void Reflect(Fields& f) override;

    std::string sprite = "White";
    Vec2 size{1, 1};
    Color color{1};
    // Glow: the colour is drawn × (1 + emissive), past what any lit surface reaches, so the post
    // pass's bloom picks it up; 0 draws it as it is.
    float emissive = 0;
    SpriteFacing facing = SpriteFacing::Up;
    SpriteMaskInteraction maskInteraction = SpriteMaskInteraction::None;

protected:
    void OnActivate() override;
    void OnDeactivate() override;

private:
    friend class RenderList<SpriteRenderer>;
    RenderListSlot renderSlot_;
};

} // namespace sb

SB_ENUM_NAMES(sb::SpriteFacing, {"Up", sb::SpriteFacing::Up}, {"Camera", sb::SpriteFacing::Camera});
SB_ENUM_NAMES(sb::SpriteMaskInteraction, {"None", sb::SpriteMaskInteraction::None},
              {"VisibleInsideMask", sb::SpriteMaskInteraction::VisibleInsideMask},
              {"VisibleOutsideMask", sb::SpriteMaskInteraction::VisibleOutsideMask});
