#include "combat/Enemy.h"

#include "actor/HealthComponent.h"
#include "actor/LevelInPlay.h"
#include "actor/PlayerAnimationController.h"
#include "actor/PlayerAnimationEventsHandler.h"
#include "actor/PuppetController.h"
#include "combat/EnemyMovementController.h"
#include "combat/EnemyTargetingController.h"
#include "combat/GunBase.h"
#include "combat/IBullet.h"
#include "combat/WeaponBase.h"
#include "effects/EffectsUtills.h"
#include "core/NeededRef.h"
#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/Time.h"
#include "platform/Transform.h"
#include "platform/TypeRegistry.h"
#include "platform/animation/AnimationClip.h"
#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorController.h"

#include <algorithm>

namespace sb {

SB_REGISTER_COMPONENT(Enemy);

void Enemy::Reflect(Fields& f) {
    f("RotationVelocity", RotationVelocity);
    f("halfFovAngle", halfFovAngle);
    f("maxDistanceToTrackPlayer", maxDistanceToTrackPlayer);
    f("maxDistanceToPlayerForAttack", maxDistanceToPlayerForAttack);
    f("maxDistanceToPlayerForMove", maxDistanceToPlayerForMove);
    f("modelTransform", modelTransform);
    f("targetingController", targetingController);
    f("healthComponent", healthComponent);
    f("animationController", animationController);
    f("movementController", movementController);
    f("animationEventsHandler", animationEventsHandler);
    f("puppetController", puppetController);
    f("hitEffect", hitEffect);
    f("InteractiveEffect", InteractiveEffect);
    f.RequireRef("healthComponent", healthComponent, "is required: the enemy's health");
    f.RequireRef("animationController", animationController, "is required: sets the animator's triggers");
    f.RequireRef("animationEventsHandler", animationEventsHandler, "is required: relays the attack animation's events");
    f.RequireRef("puppetController", puppetController, "is required: the ragdoll death");
    f.RequireRef("targetingController", targetingController, "is required: the weapon holder");
    f.RequireRef("modelTransform", modelTransform, "is required: the turning model, the enemy's eye");
    f.RequireRef("InteractiveEffect", InteractiveEffect, "is required: the marker switched off on death");
}

bool Enemy::IsAlive() const {
    const sb::HealthComponent* h = healthComponent.Get();
    return h && h->IsAlive();
}

IDamagedObject& Enemy::DamagedObject() { return *healthComponent; }

// The targeting controller mounts its weapon on its own creation, which may come after this
// one (a child entity, or a later component); asking it to mount now makes the weapon exist
// here either way.
void Enemy::OnCreate() {
    if (EnemyTargetingController* t = Needed(targetingController, *this, "targetingController")) t->MountWeapon();
    InitializeWeapon();
}

// Binds the mounted weapon to this enemy's attack animation once, so a blade is ready again
// after every swing.
void Enemy::InitializeWeapon() {
    const EnemyTargetingController* t = targetingController.Get();
    WeaponBase* weapon = t ? t->Gun() : nullptr;
    PlayerAnimationEventsHandler* events = animationEventsHandler.Get();
    if (!weapon || !events || initializedWeapon_ == weapon) return;
    weapon->Initialize(*events);
    initializedWeapon_ = weapon;
}

void Enemy::OnActivate() {
    EffectsUtills::TryDisable(hitEffect.Effect.Get());
    if (sb::HealthComponent* h = Needed(healthComponent, *this, "healthComponent")) {
        subscriptions += h->OnHitEvent().Listen(this, &Enemy::HealthComponentOnHit);
        subscriptions += h->OnDeathEvent().Listen(this, &Enemy::HealthComponentOnDeath);
    }
    if (PlayerAnimationEventsHandler* events = Needed(animationEventsHandler, *this, "animationEventsHandler")) {
        subscriptions += events->OnAttackStartedEvent.Listen(this, &Enemy::AnimationEventsOnAttackStarted);
        subscriptions += events->OnAttackEndedEvent.Listen(this, &Enemy::AnimationEventsOnAttackEnded);
    }
    if (const PlayerAnimationController* a = Needed(animationController, *this, "animationController"))
        if (Animator* animator = Needed(a->animation, *a, "animation")) {
            subAnimator_ = animator;
            subscriptions += animator->OnStateEntered.Listen(this, &Enemy::AnimatorOnStateEntered);
        }
}

void Enemy::OnDeactivate() { StopListening(); }

// The parts' events go with the subscription set; the bullets still in flight stay owned but no
// longer report here (their handles end in place, so they keep lining up with the bullets).
void Enemy::StopListening() {
    subAnimator_ = nullptr;
    for (Subscription& end : bulletEnds_) end.Reset();
}

void Enemy::Dispose() {
    disposed_ = true;
    canMove = false;
    // Unsubscribed first, so the bullets' reports of their end do not change the list being walked.
    subscriptions.Clear();
    StopListening();
    for (const Ref<IBullet>& b : ownedBullets)
        if (IBullet* bullet = b.Get()) bullet->Dispose();
    ownedBullets.clear();
    bulletEnds_.clear();
}

void Enemy::OnUpdate() {
    if (disposed_) return;
    AdvanceSwing();
    sb::Transform* model = Needed(modelTransform, *this, "modelTransform");
    // Read afresh every frame: the level scene and its player change.
    const sb::Transform* player = LevelInPlay::Current().PlayerTransform();
    // Dead, without a model, or with no player to look for: nothing is seen.
    canMove = false;
    if (!model || !player || !IsAlive()) return;
    const Vec3 offset = player->Position() - model->Position();
    const EnemySight sight = Sight();
    const EnemySight::View view = sight.Look(model->Forward(), offset);
    if (!view.seen) return;
    if (view.attacks) TryAttack();
    canMove = view.walks;
    model->SetRotation(sight.Turn(model->Rotation(), offset, Time::FrameTime()));
}

void Enemy::TryAttack() {
    EnemyTargetingController* t = Needed(targetingController, *this, "targetingController");
    if (!t) return;
    InitializeWeapon(); // a weapon mounted after creation is bound before its first attack
    if (!t->TryShot(shot_)) return;
    if (PlayerAnimationController* a = Needed(animationController, *this, "animationController")) {
        a->Attack();
        if (attackAnimation_ == AttackAnimation::None) attackAnimation_ = AttackAnimation::Requested;
    }
    if (shot_) TakeOver(*shot_);
}

void Enemy::OnPhysicsStep() {
    if (disposed_) return;
    // Optional: an enemy without one stands where it is and only turns.
    if (EnemyMovementController* m = movementController.Get()) m->TryMove(canMove);
}

void Enemy::PrewarmForBattle(float reach) {
    const EnemyTargetingController* t = targetingController.Get();
    const auto* gun = t ? dynamic_cast<const GunBase*>(t->Gun()) : nullptr;
    if (!gun) return;
    const size_t inFlight = gun->BulletsInFlight(reach);
    if (!shot_) shot_.emplace();
    shot_->reserve(gun->spawnBulletPositions.size());
    ownedBullets.reserve(inFlight);
    bulletEnds_.reserve(inFlight);
}

void Enemy::TakeOver(const std::vector<IBullet*>& bullets) {
    for (IBullet* bullet : bullets) {
        if (!bullet) continue;
        ownedBullets.emplace_back(bullet);
        bulletEnds_.push_back(bullet->OnDestroyed().Listen(this, &Enemy::BulletOnDestroyed));
    }
}

void Enemy::BulletOnDestroyed(IBullet* bullet) {
    // A bullet no longer in the list changes nothing.
    auto it = std::find_if(ownedBullets.begin(), ownedBullets.end(), [bullet](const Ref<IBullet>& b) { return b.Get() == bullet; });
    if (it == ownedBullets.end()) return;
    bulletEnds_.erase(bulletEnds_.begin() + (it - ownedBullets.begin()));
    ownedBullets.erase(it);
}

void Enemy::HealthComponentOnHit(DamageInfo) { EffectsUtills::Spawn(hitEffect); }

void Enemy::HealthComponentOnDeath(DamageInfo info) {
    const EnemyMovementController* m = movementController.Get();
    const Vec3 velocity = m ? m->BodyVelocity() : Vec3(0);
    if (PuppetController* p = Needed(puppetController, *this, "puppetController")) p->OnDeath(info, velocity);
    if (Entity* marker = Needed(InteractiveEffect, *this, "InteractiveEffect")) marker->SetActive(false);
    deathEvent_.Raise(this);
}

void Enemy::AnimationEventsOnAttackEnded() { attackAnimation_ = AttackAnimation::None; }

// The attack's own state is the one entered as the attack trigger is consumed (it may wait for a
// state that cannot be interrupted); any state entered after it means the attack clip was left,
// with or without its end event.
void Enemy::AnimatorOnStateEntered(std::string_view) {
    if (attackAnimation_ == AttackAnimation::Requested) {
        const Animator* animator = subAnimator_.Get();
        if (animator && !animator->IsTriggerSet(PlayerAnimationController::AttackTrigger)) {
            attackAnimation_ = AttackAnimation::Playing;
            swingElapsed_ = 0;
            swingLength_ = SwingLength();
        }
    } else if (attackAnimation_ == AttackAnimation::Playing) {
        attackAnimation_ = AttackAnimation::Cut;
        if (RearmIn() <= 0) EndCutSwing();
    }
}

float Enemy::RearmIn() const {
    if (attackAnimation_ != AttackAnimation::Playing && attackAnimation_ != AttackAnimation::Cut) return 0;
    return swingLength_ - swingElapsed_;
}

void Enemy::AdvanceSwing() {
    if (attackAnimation_ != AttackAnimation::Playing && attackAnimation_ != AttackAnimation::Cut) return;
    swingElapsed_ += Time::FrameTime();
    if (attackAnimation_ == AttackAnimation::Cut && RearmIn() <= 0) EndCutSwing();
}

void Enemy::EndCutSwing() {
    attackAnimation_ = AttackAnimation::None;
    if (PlayerAnimationEventsHandler* events = Needed(animationEventsHandler, *this, "animationEventsHandler"))
        events->AttackAnimationEnded();
}

// Read from the attack state being entered: its clip's end event, at the state's playing speed.
// A clip without that event ends the swing at its own end; a state without a clip at once.
float Enemy::SwingLength() const {
    const Animator* animator = subAnimator_.Get();
    const AnimatorController* controller = animator ? animator->controller.Get() : nullptr;
    const int index = animator ? animator->CurrentStateIndex() : -1;
    if (!controller || index < 0 || static_cast<size_t>(index) >= controller->states.size()) return 0;
    const AnimatorState& state = controller->states[static_cast<size_t>(index)];
    const AnimationClip* clip = state.clip.Get();
    if (!clip) return 0;
    float at = clip->length;
    for (const AnimationEvent& e : clip->events)
        if (e.name == PlayerAnimationEventsHandler::AttackEndEventName) {
            at = e.time;
            break;
        }
    const float speed = state.speed * animator->speed;
    return speed > 0 ? at / speed : at;
}

void Enemy::AnimationEventsOnAttackStarted() {
    if (!canMove) return;
    if (EnemyMovementController* m = movementController.Get()) m->PlayRunAnimation();
}

} // namespace sb
