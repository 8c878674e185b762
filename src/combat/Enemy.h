#pragma once
#include "actor/DamageInfo.h"
#include "actor/IEnemy.h"
#include "combat/EnemySight.h"
#include "combat/IWeapon.h"
#include "core/IBattlePrewarm.h"
#include "effects/EffectSpawnInfo.h"
#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Ref.h"

#include <string_view>
#include <vector>

namespace sb {

class Animator;
class Entity;
class EnemyMovementController;
class EnemyTargetingController;
class HealthComponent;
class IBullet;
class PlayerAnimationController;
class PlayerAnimationEventsHandler;
class PuppetController;
class WeaponBase;

// An enemy's brain: a perception-and-reaction loop without memory. Every frame it looks for the
// level's player inside a view cone and the tracking range; while it sees the player it turns its
// model towards it, attacks when close enough and walks when allowed; otherwise it stands still
// and stops turning. When its health dies it hands its body to the ragdoll, switches off its
// marker and announces the death.
class Enemy final : public Component, public IEnemy, public IBattlePrewarm {
public:
    // Each frame the model covers frame time × RotationVelocity of its remaining turn.
    float RotationVelocity = 1;
    float halfFovAngle = 90; // degrees
    float maxDistanceToTrackPlayer = 100;
    float maxDistanceToPlayerForAttack = 100;
    float maxDistanceToPlayerForMove = 100;
    // The turning model; its position and forward are the enemy's eye.
    Ref<sb::Transform> modelTransform;
    Ref<EnemyTargetingController> targetingController;
    Ref<sb::HealthComponent> healthComponent;
    Ref<PlayerAnimationController> animationController;
    Ref<EnemyMovementController> movementController; // optional: without it the enemy never walks
    Ref<PlayerAnimationEventsHandler> animationEventsHandler;
    Ref<PuppetController> puppetController;
    EffectSpawnInfo hitEffect; // played on every hit
    Ref<Entity> InteractiveEffect; // switched off on death

    void Reflect(Fields& f) override;

    // IEnemy.
    bool IsAlive() const override;
    sb::Transform& Transform() const override { return GetTransform(); }
    Event<IEnemy*>& DeathEvent() override { return deathEvent_; }
    IDamagedObject& DamagedObject() override;
    // Drops the subscriptions, then ends every bullet this enemy fired that is still in flight.
    // From then on the enemy does nothing: its level is going, and the scene goes only at the end
    // of the frame, after this frame's updates (a ready gun would fire a bullet that no level
    // owns any more).
    void Dispose() override;

    // The parts (named Get… because the part types share these names).
    EnemyTargetingController* GetTargetingController() const { return targetingController.Get(); }
    sb::HealthComponent* GetHealthComponent() const { return healthComponent.Get(); }
    PlayerAnimationController* GetAnimationController() const { return animationController.Get(); }
    EnemyMovementController* GetMovementController() const { return movementController.Get(); }
    PlayerAnimationEventsHandler* GetAnimationEventsHandler() const { return animationEventsHandler.Get(); }

    // The cone, the ranges and the turn rate as the sight rule takes them.
    EnemySight Sight() const {
        return {halfFovAngle, maxDistanceToTrackPlayer, maxDistanceToPlayerForAttack, maxDistanceToPlayerForMove,
                RotationVelocity};
    }

    // Whether the coming physics steps may walk; written by the frame's decision.
    bool CanMove() const { return canMove; }
    // Game seconds until the swing under way reaches its end event and re-arms a blade: 0 with
    // no swing, or one asked for whose clip has not started yet (its length is not known).
    float RearmIn() const;
    // Bullets this enemy fired whose flight has not ended.
    const std::vector<Ref<IBullet>>& OwnedBullets() const { return ownedBullets; }
    // Room for as many bullets in flight as its gun can have in a level of that reach.
    void PrewarmForBattle(float reach) override;

protected:
    void OnCreate() override;
    void OnActivate() override;
    void OnDeactivate() override;
    void OnUpdate() override;
    void OnPhysicsStep() override;

private:
    void StopListening();
    void InitializeWeapon();
    void TryAttack();
    void TakeOver(const std::vector<IBullet*>& bullets);

    void HealthComponentOnHit(DamageInfo info);
    void HealthComponentOnDeath(DamageInfo info);
    void AnimationEventsOnAttackStarted();
    void AnimationEventsOnAttackEnded();
    void AnimatorOnStateEntered(std::string_view state);
    void BulletOnDestroyed(IBullet* bullet);

    std::vector<Ref<IBullet>> ownedBullets;
    bool canMove = false;
    bool disposed_ = false;
    Event<IEnemy*> deathEvent_;

    BulletList shot_; // reused for every shot, so a volley does not allocate a list
    Ref<WeaponBase> initializedWeapon_;
    // The attack animation this enemy asked for, from the trigger to the clip's end. One
    // animation layer plays everything, so a run or stop trigger (the attack-start relay sets one)
    // cuts the attack clip before its end event. A swing cut short still ends, or a blade waiting
    // for that end would stay latched for good, but only once the swing's own time (the clip's
    // end event, in game time) has passed: ending it at the cut would re-arm a walking swordsman's
    // blade a frame after each strike.
    enum class AttackAnimation { None, Requested, Playing, Cut };
    AttackAnimation attackAnimation_ = AttackAnimation::None;
    float swingElapsed_ = 0; // game seconds since the attack state was entered
    float swingLength_ = 0;  // game seconds from the attack state's start to its end event
    void AdvanceSwing();
    void EndCutSwing();
    float SwingLength() const;
    // The animator whose state changes this listens to while active.
    Ref<Animator> subAnimator_;
    // The end of each owned bullet's flight, one per entry of ownedBullets, in the same order.
    std::vector<Subscription> bulletEnds_;
};

} // namespace sb
