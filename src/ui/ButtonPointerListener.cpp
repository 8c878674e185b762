#include "ui/ButtonPointerListener.h"

#include "core/EventsManager.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"

namespace sb {

SB_REGISTER_COMPONENT(ButtonPointerListener);

void ButtonPointerListener::Reflect(Fields& f) {
    f("_downKey", _downKey);
    f("_upKey", _upKey);
}

void ButtonPointerListener::OnPointerDown(const PointerEventData&) { EventsManager::Instance().Send(_downKey); }
void ButtonPointerListener::OnPointerUp(const PointerEventData&) { EventsManager::Instance().Send(_upKey); }

} // namespace sb
