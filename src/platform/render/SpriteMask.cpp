/*
 * Exposes the mask's size to reflection and puts the mask in the render registry's list on
 * activation, taking it out on deactivation.
 */
#include "platform/render/SpriteMask.h"

#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"

namespace sb {

SB_REGISTER_COMPONENT(SpriteMask);

void SpriteMask::Reflect(Fields& f) {
    f("size", size);
    f.Require(size.x >= 0 && size.y >= 0, "size", "must not be negative");
}

void SpriteMask::OnActivate() { RenderRegistry::Get().masks.Add(*this); }
void SpriteMask::OnDeactivate() { RenderRegistry::Get().masks.Remove(*this); }

} // namespace sb
