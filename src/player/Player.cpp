#include "player/Player.h"

#include "combat/HealthComponent.h"
#include "combat/PuppetController.h"
#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "presentation/EffectsUtills.h"
#include "player/PlayerAnimationController.h"
#include "player/PlayerAnimationEventsHandler.h"
#include "player/PlayerMovementController.h"
#include "player/PlayerTargetingController.h"

namespace sb {

void Player::Reflect(Fields& f) {
    f("healthComponent", healthComponent);
    f("animationController", animationController);
    f("targetingController", targetingController);
    f("movementController", movementController);
    f("animationEventsHandler", animationEventsHandler);
    f("puppetController", puppetController);
    f("attackStartEffect", attackStartEffect);
    f("attackDamageEffect", attackDamageEffect);
    f("runingEffect", runingEffect);
    f("hitEffect", hitEffect);
    f("reboundEffect", reboundEffect);
    f("landingEffect", landingEffect);
    f("InteractiveEffect", InteractiveEffect);
}

void Player::OnActivate() {
    for (EffectSpawnInfo* e : {&attackStartEffect, &attackDamageEffect, &runingEffect, &hitEffect, &reboundEffect})
        EffectsUtills::TryDisable(e->Effect.Get());
    if (Entity* marker = InteractiveEffect.Get()) marker->SetActive(true);

    if (HealthComponent* h = healthComponent.Get()) {
        subHealth_ = healthComponent;
        tokens_[0] = h->OnDeathEvent().Subscribe([this](DamageInfo i) { HealthComponentOnOnDeathEvent(i); });
        tokens_[1] = h->OnHitEvent().Subscribe([this](DamageInfo i) { HealthComponentOnOnHitEvent(i); });
    }
    if (PlayerTargetingController* t = targetingController.Get()) {
        subTargeting_ = targetingController;
        tokens_[2] = t->OnAttackStarted.Subscribe([this] { EffectsUtills::Spawn(attackStartEffect); });
        tokens_[3] = t->OnAttackDamaged.Subscribe([this] { EffectsUtills::Spawn(attackDamageEffect); });
    }
    if (PlayerMovementController* m = movementController.Get()) {
        subMovement_ = movementController;
        tokens_[4] = m->OnMovementStartEvent.Subscribe([this] { runEffect = EffectsUtills::Spawn(runingEffect); });
        tokens_[5] = m->OnMovementEndEvent.Subscribe([this] {
            if (runEffect) EffectsUtills::Despawn(runEffect); // the handle stays
        });
        tokens_[6] = m->OnRebound.Subscribe([this] { EffectsUtills::Spawn(reboundEffect); });
    }
}

void Player::OnDeactivate() {
    if (HealthComponent* h = subHealth_.Get()) {
        h->OnDeathEvent().Unsubscribe(tokens_[0]);
        h->OnHitEvent().Unsubscribe(tokens_[1]);
    }
    if (PlayerTargetingController* t = subTargeting_.Get()) {
        t->OnAttackStarted.Unsubscribe(tokens_[2]);
        t->OnAttackDamaged.Unsubscribe(tokens_[3]);
    }
    if (PlayerMovementController* m = subMovement_.Get()) {
        m->OnMovementStartEvent.Unsubscribe(tokens_[4]);
        m->OnMovementEndEvent.Unsubscribe(tokens_[5]);
        m->OnRebound.Unsubscribe(tokens_[6]);
    }
    subHealth_ = nullptr;
    subTargeting_ = nullptr;
    subMovement_ = nullptr;
}

void Player::HealthComponentOnOnHitEvent(DamageInfo) { EffectsUtills::Spawn(hitEffect); }

void Player::HealthComponentOnOnDeathEvent(DamageInfo info) {
    OnPlayerDie.Raise();
    PlayerMovementController* movement = movementController.Get();
    if (movement) movement->StopMovement();
    if (PuppetController* puppet = puppetController.Get())
        puppet->OnDeath(info, movement ? movement->BodyVelocity() : Vec3(0));
    if (PlayerTargetingController* t = targetingController.Get()) t->isDeath = true;
    if (Entity* marker = InteractiveEffect.Get()) marker->SetActive(false);
}

void Player::Landing() {
    EffectsUtills::Spawn(landingEffect);
    if (PlayerAnimationController* a = animationController.Get()) a->Landing();
}

SB_REGISTER_COMPONENT(Player);

} // namespace sb
