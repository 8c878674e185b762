#pragma once
#include "actor/TargetingBase.h"
#include "combat/IWeapon.h"
#include "platform/Ref.h"

namespace sb {

class Transform;
class WeaponBase;

// An enemy's weapon holder: mounts a copy of its weapon template at the mount point when it is
// created (what is drawn of it, when it says, goes into the hand), fires it on the enemy's behalf
// and lets an obstacle hitter strike with it.
class EnemyTargetingController final : public TargetingBase {
public:
    // May be empty: an enemy without a weapon turns and walks but never attacks.
    Ref<WeaponBase> gunTemplate;
    Ref<sb::Transform> gunTransform; // the weapon's mount point
    // Where the weapon's held model sits in the hand (a point on the rig's hand bone). May be
    // empty: the weapon is drawn whole at the mount.
    Ref<sb::Transform> handTransform;

    void Reflect(Fields& f) override;

    // `bullets` receives what the weapon spawned, or nothing. False while disabled or unarmed.
    bool TryShot(BulletList& bullets);
    // Hands the damageable object the entity belongs to (itself or a parent) to the weapon,
    // unless that object's owner is this component's transform.
    void TryDamage(Entity& entity) override;

    // The mounted weapon; null before mounting or without a template.
    WeaponBase* Gun() const { return gun.Get(); }
    // Mounts the weapon, once: on this component's creation, or earlier when the enemy asks for
    // the weapon in its own creation (the enemy may be created first).
    void MountWeapon();

protected:
    void OnCreate() override { MountWeapon(); }

private:
    Ref<WeaponBase> gun;
    bool mounted_ = false;
};

} // namespace sb
