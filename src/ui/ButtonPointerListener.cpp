#include "ui/ButtonPointerListener.h"

#include "core/EventKeys.h"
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
// A cancelled press still ends (whoever waits for the up must not wait for ever), but it says so:
// letting go and losing the pointer are different things to the aim.
void ButtonPointerListener::OnPointerUp(const PointerEventData& data) {
    static const std::any cancelled[] = {PressCancelled{}};
    if (data.cancelled) EventsManager::Instance().Send(_upKey, cancelled);
    else EventsManager::Instance().Send(_upKey);
}

} // namespace sb
