/*
 * Registers the loading screen; its show and hide come from ScreenBase.
 */
#include "ui/LoadingScreen.h"

#include "platform/TypeRegistry.h"

namespace sb {

SB_REGISTER_COMPONENT(LoadingScreen);

} // namespace sb
