/*
 * Registers the pause screen as a component, adding no behaviour.
 */
#include "ui/PauseScreen.h"

#include "platform/TypeRegistry.h"

namespace sb {

SB_REGISTER_COMPONENT(PauseScreen);

} // namespace sb
