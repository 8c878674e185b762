/*
 * Strikes come by two paths: rays cast on updater ticks, filtered by hit distance and the
 * predicted dash end, and trigger contacts, which skip both checks. The paths meet in TryDamage
 * and TryPlayAttackAnimation and share attackedObjects and canPlayAttackAnimation, which hold a
 * cycle to one strike per object and one swing. ResetAttack renews both together. The rays also
 * turn the transform at close obstacles and announce the new facing through OnDirectionChanged.
 */
#include "player/PlayerTargetingController.h"

#include "actor/IDamagedObject.h"
#include "actor/PlayerAnimationController.h"
#include "actor/PlayerAnimationEventsHandler.h"
#include "core/CustomUpdater.h"
#include "core/NeededRef.h"
#include "core/LayerNames.h"
#include "platform/Engine.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "player/DashRule.h"
#include "player/Player.h"
#include "player/PlayerMovementController.h"

#include <algorithm>

namespace sb {

namespace {
bool OnLayer(const Entity& e, const char* layerName) {
    return e.Layer() == Engine::Current().GetProject().NameToLayer(layerName);
}
// The entity a hit stands for: its body's, or its collider's when it has no body.
Entity& HitEntity(const RaycastHit& hit) { return hit.body ? hit.body->GetEntity() : *hit.entity; }
} // namespace

void PlayerTargetingController::Reflect(Fields& f) {
    f("raycastsTransforms", raycastsTransforms);
    f("raycastDistance", raycastDistance);
    f("attackDistance", attackDistance);
    f("startAttackAnimationDistance", startAttackAnimationDistance);
    f("distanceForReboundFromObstacle", distanceForReboundFromObstacle);
    f("damageInfo", damageInfo);
    f("player", player);
    f.RequireRef("player", player, "is required: the player whose dash and attack animation this follows");
    f("canPlayAttackAnimation", canPlayAttackAnimation);
}

void PlayerTargetingController::OnActivate() {
    if (Player* p = Needed(player, *this, "player")) {
        // Either part may be null; its reset is then not wired and the cycle restarts only from
        // the other.
        if (PlayerMovementController* m = p->GetMovementController())
            subscriptions += m->OnMovementStartEvent.Listen([this] { ResetAttack(); });
        if (PlayerAnimationEventsHandler* h = p->GetAnimationEventsHandler())
            subscriptions += h->OnAttackEndedEvent.Listen([this] { ResetAttack(); });
    }
    if (auto* updater = CustomUpdater::Instance()) subscriptions += updater->Listen(*this);
}

void PlayerTargetingController::CustomUpdate(float) { Refresh(); }

void PlayerTargetingController::Refresh() {
    if (isDeath) return;
    for (size_t i = 0; i < raycastsTransforms.size(); ++i) {
        const Transform* origin = raycastsTransforms[i].Get();
        if (!origin) continue;
        // The facing is read anew per ray: a rebound from one ray turns the rays that follow.
        // Only the hits this pass can act on are looked for; they are those of the whole ray.
        auto hits = Physics::RaycastAllWithin(origin->Position(), GetTransform().Forward(), raycastDistance, Reach());
        for (const RaycastHit& hit : hits) {
            Entity& e = HitEntity(hit);
            if (OnLayer(e, LayerNames::RagdollLayerName)) TryHitRagdoll(hit);
            if (OnLayer(e, LayerNames::ObstacleLayerName)) {
                HitObstacle(hit);
                // Ends this ray even when the obstacle was too far to turn the dash: with a
                // rebound distance of 1, an obstacle at 2 changes no facing, yet hits listed after
                // it are not struck.
                break;
            }
        }
    }
}

float PlayerTargetingController::DistanceToDashEnd() const {
    const PlayerMovementController* movement = player ? player->GetMovementController() : nullptr;
    // Without a player or movement component the end is the current position, so the distance is
    // 0.
    const Vec3 end = movement ? movement->EndPosition() : GetTransform().Position();
    return math::Distance(GetTransform().Position(), end);
}

float PlayerTargetingController::Reach() const {
    // A ragdoll is struck or swung at no farther than the strike reaches and the dash still goes
    // (so a standing player's rays strike nothing ahead); an obstacle farther than the rebound
    // distance turns nothing, and one beyond every hit that counts cuts none of them off.
    const float strike = std::min(std::max(attackDistance, startAttackAnimationDistance), DistanceToDashEnd());
    // With distances 2 and 3 and 1.5 of dash left, strike is min(3, 1.5) = 1.5. A rebound distance
    // of 4 would raise the result to 4, so TryHitRagdoll still has to check each distance itself.
    return std::max(strike, distanceForReboundFromObstacle);
}

void PlayerTargetingController::TryHitRagdoll(const RaycastHit& hit) {
    IDamagedObject* target = HitEntity(hit).GetComponentInParent<IDamagedObject>();
    // The character's own damageable is skipped, since a ray can meet its own body.
    if (!target || &target->Owner() == &GetTransform()) return;
    if (DistanceToDashEnd() < hit.distance) return; // beyond the dash's end
    // The two thresholds are independent: with 3 for the swing and 2 for the damage, a hit at 2.5
    // only starts the swing and one at 1.5 does both.
    if (hit.distance <= startAttackAnimationDistance) TryPlayAttackAnimation();
    if (hit.distance <= attackDistance) TryDamage(*target);
}

void PlayerTargetingController::HitObstacle(const RaycastHit& hit) {
    if (hit.distance > distanceForReboundFromObstacle) return;
    // Turned before the event is raised, so listeners that read the transform get the new facing.
    GetTransform().SetForward(DashRule::ReboundFacing(GetTransform().Forward(), hit.normal));
    OnDirectionChanged.Raise();
}

// Compares the damageable itself, not the entity hit, so several limbs that resolve to one object
// count as one.
bool PlayerTargetingController::Attacked(const IDamagedObject& o) const {
    for (const auto& r : attackedObjects)
        if (r.Get() == &o) return true;
    return false;
}

bool PlayerTargetingController::TryDamage(IDamagedObject& damagedObject) {
    if (&damagedObject.Owner() == &GetTransform() || Attacked(damagedObject)) return false;
    // One damageInfo serves every strike, so the direction has to be written before each Damage
    // call.
    damageInfo.Direction = GetTransform().Forward();
    damagedObject.Damage(damageInfo);
    attackedObjects.emplace_back(&damagedObject);
    OnAttackDamaged.Raise();
    return true;
}

bool PlayerTargetingController::TryPlayAttackAnimation() {
    if (!canPlayAttackAnimation) return false;
    if (Player* p = Needed(player, *this, "player"))
        if (PlayerAnimationController* a = p->GetAnimationController()) a->Attack();
    // Cleared even when no animation controller was found, so OnAttackStarted is raised at most
    // once until ResetAttack.
    canPlayAttackAnimation = false;
    OnAttackStarted.Raise();
    return true;
}

void PlayerTargetingController::TryDamage(Entity& entity) {
    IDamagedObject* target = entity.GetComponentInParent<IDamagedObject>();
    if (!target || &target->Owner() == &GetTransform()) return;
    // The result is ignored: touching an object already struck can still start the swing if this
    // cycle has had none.
    TryDamage(*target);
    TryPlayAttackAnimation();
}

void PlayerTargetingController::OnTrigger(Collider& other) {
    Entity& e = other.GetEntity();
    // Damage obstacles are struck by contact only; the ray pass damages just the ragdoll layer.
    if (OnLayer(e, LayerNames::RagdollLayerName) || OnLayer(e, LayerNames::DamageObstacleLayerName)) TryDamage(e);
}

void PlayerTargetingController::ResetAttack() {
    // Clearing a vector keeps its capacity, so the room made by ReserveTargets lasts across
    // cycles.
    attackedObjects.clear();
    canPlayAttackAnimation = true;
}

SB_REGISTER_COMPONENT(PlayerTargetingController);

} // namespace sb
