#pragma once
#include "platform/Component.h"
#include "platform/math/Math.h"
#include "platform/render/RenderRegistry.h"

namespace sb {

// A rectangle `size` wide (x) and long (z) in its entity's xz plane, centred on the entity and
// reaching without limit along its y: sprites that ask for it are seen only inside (or only
// outside) the masks. Sliding the mask's entity along an arrow reveals the arrow bit by bit.
// The clip is done in the sprite shader, so masks need no stencil buffer; at most
// kMaxActiveMasks masks count at a time (the first ones activated).
class SpriteMask final : public Component {
public:
    static constexpr int kMaxActiveMasks = 4;

    std::string_view TypeName() const override { return "SpriteMask"; }
    void Reflect(Fields& f) override;

    Vec2 size{1, 1};

protected:
    void OnActivate() override;
    void OnDeactivate() override;

private:
    friend class RenderList<SpriteMask>;
    RenderListSlot renderSlot_;
};

} // namespace sb
