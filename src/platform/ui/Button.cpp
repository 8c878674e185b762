#include "platform/ui/Button.h"

#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"

namespace sb {

SB_REGISTER_COMPONENT(Button);

void Button::Reflect(Fields& f) { f("interactable", interactable); }

void Button::Click() {
    if (IsInteractable()) OnClick.Raise();
}

void Button::OnPointerDown(const PointerEventData&) { pressed_ = interactable; }
void Button::OnPointerUp(const PointerEventData&) { pressed_ = false; }

// A button hidden mid-press never hears the release (only live handlers do), so it lets go here
// instead of coming back pressed.
void Button::OnDeactivate() { pressed_ = false; }

} // namespace sb
