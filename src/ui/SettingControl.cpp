/*
 * Binds one settings row to the player settings. A click changes the stored value and announces it
 * on the event bus, while the label is rewritten from PlayerSettings::Changed, so changes made
 * elsewhere reach it by the same path.
 */
#include "ui/SettingControl.h"

#include "core/EventKeys.h"
#include "core/EventsManager.h"
#include "platform/Log.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"

namespace sb {

SB_REGISTER_COMPONENT(SettingControl);

void SettingControl::Reflect(Fields& f) {
    f("setting", setting);
    f("valueText", valueText);
    f("decrease", decrease);
    f("increase", increase);
    f("toggle", toggle);
    // Which buttons are required depends on `setting`, so that field has to be read before this
    // check.
    if (PlayerSettings::IsVolume(setting)) {
        f.RequireRef("decrease", decrease, "is required: a volume steps down with it");
        f.RequireRef("increase", increase, "is required: a volume steps up with it");
    } else {
        f.RequireRef("toggle", toggle, "is required: a switch turns on and off with it");
    }
}

std::string SettingControl::ValueLabel() const {
    const int value = PlayerSettings::Get(setting);
    if (PlayerSettings::IsVolume(setting)) return std::to_string(value) + "%";
    return value != 0 ? "On" : "Off";
}

void SettingControl::OnActivate() {
    if (Button* b = decrease.Get()) subscriptions += b->OnClick.Listen(this, &SettingControl::Decrease);
    if (Button* b = increase.Get()) subscriptions += b->OnClick.Listen(this, &SettingControl::Increase);
    if (Button* b = toggle.Get()) subscriptions += b->OnClick.Listen(this, &SettingControl::Toggle);
    subscriptions += PlayerSettings::Changed.Listen(this, &SettingControl::SettingChanged);
    // The value may have changed while the row was not listening, so the label is read once here.
    Refresh();
}

void SettingControl::Refresh() {
    if (Text* t = valueText.Get()) t->text = ValueLabel();
}

void SettingControl::Changed(bool kept) {
    // Applied either way; the store has said what failed.
    if (!kept) Log::Warning(std::string("settings: ") + PlayerSettings::Key(setting) + " applies, but is not saved");
    // Sent for an unsaved change too, since it is in effect.
    EventsManager::Instance().Send(EventKeys::SettingsChanged);
}

} // namespace sb
