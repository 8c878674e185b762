#pragma once
#include "platform/Component.h"
#include "player/AimingData.h"

#include <cstdint>

namespace sb {

// For arenas that run without the game flow: passes the aim to the follow camera the way the
// game manager will, widening the view on every aiming change and returning it when the aim ends.
// Placed before the arena's time controller, so it hears the aim's end first, as the game manager
// does in the game. Retire it once the game flow forwards the aim itself.
class PracticeCameraZoom final : public Component {
protected:
    void OnActivate() override;

private:
    static void OnAimingChanged(AimingData data);
    static void OnAimingEnd(AimingData data);
};

} // namespace sb
