#pragma once
#include "actor/DamageInfo.h"
#include "actor/TargetingBase.h"
#include "core/ICustomUpdate.h"
#include "platform/Event.h"
#include "platform/Ref.h"

#include <vector>

namespace sb {

class Player;
class Transform;
class IDamagedObject;
struct RaycastHit;

// Decides when the dashing player strikes: rays cast forward from a few points of the body find
// ragdoll bodies within reach (and within the predicted end of the dash) and obstacles close ahead.
// Each damageable object is struck at most once per attack cycle; a cycle restarts at every dash
// start and at the end of each attack animation.
class PlayerTargetingController final : public TargetingBase, public ICustomUpdate {
public:
    std::vector<Ref<Transform>> raycastsTransforms;
    float raycastDistance = 100;
    float attackDistance = 0;
    float startAttackAnimationDistance = 0;
    float distanceForReboundFromObstacle = 0;
    DamageInfo damageInfo;
    Ref<Player> player;
    bool canPlayAttackAnimation = true;
    bool isDeath = false;

    Event<> OnDirectionChanged;
    Event<> OnAttackStarted;
    Event<> OnAttackDamaged;

    void Reflect(Fields& f) override;

    void TryDamage(Entity& entity) override;
    void CustomUpdate(float deltaTime) override;
    void OnTrigger(Collider& other) override;

    size_t AttackedCount() const { return attackedObjects.size(); }
    void ResetAttack();

    // Room for a dash that strikes `count` objects, so a strike allocates nothing (the level
    // asks with its count of damageable objects).
    void ReserveTargets(size_t count) { attackedObjects.reserve(count); }

protected:
    void OnActivate() override;

private:
    void Refresh();
    void TryHitRagdoll(const RaycastHit& hit);
    void HitObstacle(const RaycastHit& hit);
    bool TryDamage(IDamagedObject& damagedObject);
    bool TryPlayAttackAnimation();
    bool Attacked(const IDamagedObject& o) const;
    float DistanceToDashEnd() const;
    // How far along a ray a hit can still matter to this pass.
    float Reach() const;

    std::vector<Ref<IDamagedObject>> attackedObjects;
};

} // namespace sb
