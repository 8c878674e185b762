#pragma once
#include "actor/DamageInfo.h"
#include "combat/WeaponBase.h"
#include "platform/Ref.h"
#include "platform/Subscription.h"

namespace sb {

// An enemy's blade. It hurts the current level's player the moment the enemy decides to attack
// (the enemy's attack range is the only reach test), then stays latched until the attack
// animation reports its end, so one swing is one hit.
class CatanaWeapon : public WeaponBase {
public:
    // Passed unchanged, Direction included.
    DamageInfo damageInfo;

    void Reflect(Fields& f) override;

    bool Fire(BulletList& bullets) override;
    void Initialize(PlayerAnimationEventsHandler& ownerAnimationEvents) override;
    void Damage(IDamagedObject& damagedObject) override;

    bool IsAttack() const { return isAttack; }
    // Whether the next attack strikes: the blade is not latched on a swing still under way.
    bool IsArmed() const { return !isAttack; }

protected:
    void OnDestroy() override;

private:
    void AnimationEventsOnAttackEnded() { isAttack = false; }
    void Unbind();

    bool isAttack = false;
    Subscription bound_; // the carrier's attack end; kept while inactive too
};

} // namespace sb
