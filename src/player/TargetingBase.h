#pragma once
#include "platform/Component.h"
#include "player/ITargeting.h"

namespace sb {

// Shared base of the player's and the enemies' targeting components.
class TargetingBase : public Component, public ITargeting {
public:
    void TryDamage(Entity& entity) override = 0;
};

} // namespace sb
