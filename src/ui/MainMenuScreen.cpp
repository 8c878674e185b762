/*
 * Registers the main menu screen and reflects its start button reference.
 */
#include "ui/MainMenuScreen.h"

#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"

namespace sb {

SB_REGISTER_COMPONENT(MainMenuScreen);

void MainMenuScreen::Reflect(Fields& f) { f("startButton", startButton); }

} // namespace sb
