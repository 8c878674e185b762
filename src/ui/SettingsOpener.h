#pragma once
#include "core/IEventHandler.h"
#include "platform/Component.h"

#include <string>

namespace sb {

// Beside the screen manager, for the whole run: "Menu/Settings" shows the settings screen and
// remembers the screen shown before it (the main menu, the pause screen); "Settings/Back" shows
// that one again (the main menu when there was none).
class SettingsOpener final : public Component, public IEventHandler {
public:
    void OnEvent(std::string_view eventKey, std::span<const std::any> pars) override;

    // The screen "Settings/Back" returns to, by type name; empty when none is remembered.
    const std::string& ReturnTo() const { return returnTo_; }

protected:
    void OnActivate() override;

private:
    std::string returnTo_;
};

} // namespace sb
