/*
 * Registers Image as a component and ties its fields to names, requiring a corner radius from 0 to
 * 100000 inclusive.
 */
#include "platform/ui/Image.h"

#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"

namespace sb {

SB_REGISTER_COMPONENT(Image);

void Image::Reflect(Fields& f) {
    f("color", color);
    f("sprite", sprite);
    f("raycastTarget", raycastTarget);
    f("cornerRadius", cornerRadius);
    f.Require(cornerRadius >= 0 && cornerRadius <= 100000, "cornerRadius", "must be 0..100000");
}

} // namespace sb
