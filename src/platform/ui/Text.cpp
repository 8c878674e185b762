/*
 * Registers Text as a component and ties its fields to names, requiring a font size above zero.
 */
#include "platform/ui/Text.h"

#include "platform/TypeRegistry.h"

namespace sb {

SB_REGISTER_COMPONENT(Text);

void Text::Reflect(Fields& f) {
    f("text", text);
    f("fontSize", fontSize);
    f("color", color);
    f("alignment", alignment);
    f("raycastTarget", raycastTarget);
    f.Require(fontSize > 0, "fontSize", "must be positive");
}

} // namespace sb
