#pragma once
#include "actor/ITargeting.h"
#include "platform/Component.h"

namespace sb {

// Shared base of the player's and the enemies' targeting components.
class TargetingBase : public Component, public ITargeting {
public:
    void TryDamage(Entity& entity) override = 0;
};

} // namespace sb
