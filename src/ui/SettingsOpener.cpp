/*
 * Turns two bus events into moves to and from the settings screen, keeping the type name of the
 * screen to return to between them.
 */
#include "ui/SettingsOpener.h"

#include "core/EventKeys.h"
#include "core/EventsManager.h"
#include "platform/TypeRegistry.h"
#include "ui/MainMenuScreen.h"
#include "ui/ScreensManager.h"
#include "ui/SettingsScreen.h"

namespace sb {

SB_REGISTER_COMPONENT(SettingsOpener);

void SettingsOpener::OnActivate() {
    EventsManager& bus = EventsManager::Instance();
    subscriptions += bus.Listen(EventKeys::MenuSettings, *this);
    subscriptions += bus.Listen(EventKeys::SettingsBack, *this);
}

void SettingsOpener::OnEvent(std::string_view eventKey, std::span<const std::any>) {
    ScreensManager* screens = ScreensManager::Instance();
    if (!screens) return;
    ScreenBase* current = screens->CurrentScreen();
    // Hiding a screen leaves it recorded as current, so its type alone does not prove it is shown.
    const bool settingsShown = dynamic_cast<SettingsScreen*>(current) && current->GetEntity().ActiveInHierarchy();
    if (eventKey == EventKeys::MenuSettings) {
        // A repeated open would otherwise remember the settings screen itself as the one to go
        // back to.
        if (settingsShown) return;
        returnTo_ = current && current->GetEntity().ActiveInHierarchy() ? std::string(current->TypeName()) : std::string();
        screens->ShowScreen<SettingsScreen>();
    } else if (eventKey == EventKeys::SettingsBack && settingsShown) {
        // Copied before the clear, which would empty the name.
        const std::string back = returnTo_.empty() ? std::string(TypeRegistry::NameOf(typeid(MainMenuScreen))) : returnTo_;
        returnTo_.clear();
        screens->ShowScreenNamed(back);
    }
}

} // namespace sb
