#pragma once
#include "combat/IWeapon.h"
#include "platform/Component.h"

namespace sb {

class Transform;

// Shared base of the guns and blades an enemy mounts from a template.
class WeaponBase : public Component, public IWeapon {
public:
    bool Fire(BulletList& bullets) override = 0;
    void Initialize(PlayerAnimationEventsHandler& ownerAnimationEvents) override = 0;
    void Damage(IDamagedObject& damagedObject) override = 0;

    // The part of the weapon drawn in its holder's hand, to be put there by the holder; null
    // when the whole weapon is held where it is mounted.
    virtual Transform* HeldModel() const { return nullptr; }

protected:
    void OnDeactivate() override {}
};

} // namespace sb
