/*
 * Ties the style's fields to names and sets their limits: both size axes must be above zero, while
 * the margin and inset may be zero.
 */
#include "platform/ui/indicators/EdgeMarkerStyle.h"

#include "platform/Reflect.h"

namespace sb {

void EdgeMarkerStyle::Reflect(Fields& f) {
    f("sprite", sprite);
    f("color", color);
    f("size", size);
    f("edgeMargin", edgeMargin);
    f("topInset", topInset);
    f.Require(size.x > 0 && size.y > 0, "size", "must be positive on both axes");
    f.Require(edgeMargin >= 0, "edgeMargin", "must not be negative");
    f.Require(topInset >= 0, "topInset", "must not be negative");
}

} // namespace sb
