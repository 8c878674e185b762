/*
 * Activation ties the button's click event to a handler that sends the key without parameters.
 */
#include "ui/ButtonClickListener.h"

#include "core/EventsManager.h"
#include "core/NeededRef.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"

namespace sb {

SB_REGISTER_COMPONENT(ButtonClickListener);

void ButtonClickListener::Reflect(Fields& f) {
    f("_key", _key);
    f("_button", _button);
    f.RequireRef("_button", _button, "is required: the button whose clicks are sent");
}

void ButtonClickListener::OnActivate() {
    // A missing button leaves the listener without a subscription, so it sends nothing on its own.
    if (Button* b = Needed(_button, *this, "_button")) subscriptions += b->OnClick.Listen(this, &ButtonClickListener::OnButtonClicked);
}

void ButtonClickListener::OnButtonClicked() { EventsManager::Instance().Send(_key); }

} // namespace sb
