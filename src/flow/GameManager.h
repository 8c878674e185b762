#pragma once
#include "core/IEventHandler.h"
#include "platform/Component.h"
#include "player/AimingData.h"

#include <cstdint>
#include <string_view>

namespace sb {

// Lives in the persistent scene and runs the game from start-up to the menu: sets the frame
// rate, shows the main menu, loads the menu scene and clears scenes left over from editing. While
// the player aims it widens the follow camera with the aim's strength.
class GameManager final : public Component, public IEventHandler {
public:
    void Reflect(Fields&) override {}
    void OnEvent(std::string_view eventKey, std::span<const std::any> pars) override;

    void AimingStart() {}
    void AimingChanged(AimingData data);
    void AimingEnd(AimingData data);
    // Unloads the first loaded scene whose name contains `name`, or else one of that name still
    // loading; nothing when there is neither.
    static void UnloadScene(std::string_view name);

protected:
    void OnActivate() override;
    void OnStart() override;
};

} // namespace sb
