#pragma once
#include "core/IEventHandler.h"
#include "platform/Component.h"

#include <string>

namespace sb {

// Placed in a level that has bombs: when its battle starts, the HUD's helper message tells the
// player what sets bombs off, the first time. The save remembers that it was shown
// (Tags::SaveKeys::BombHintShown), so whichever bomb level comes first shows it and no later one
// does; a save without the key (a new one, or one whose progress was reset) has not seen it.
class BombHint final : public Component, public IEventHandler {
public:
    void Reflect(Fields& f) override;

    std::string text;
    float duration = 3.0f; // seconds of game time, as the other helper messages count

    void OnEvent(std::string_view eventKey, std::span<const std::any> pars) override;

    static bool AlreadyShown();

protected:
    void OnActivate() override;
};

} // namespace sb
