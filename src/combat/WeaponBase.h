#pragma once
#include "combat/IWeapon.h"
#include "platform/Component.h"

namespace sb {

// Shared base of the guns and blades an enemy mounts from a template.
class WeaponBase : public Component, public IWeapon {
public:
    bool Fire(BulletList& bullets) override = 0;
    void Initialize(PlayerAnimationEventsHandler& ownerAnimationEvents) override = 0;
    void Damage(IDamagedObject& damagedObject) override = 0;

protected:
    void OnDeactivate() override {}
};

} // namespace sb
