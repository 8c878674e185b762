#include "player/Player.h"

#include "actor/HealthComponent.h"
#include "actor/PlayerAnimationController.h"
#include "actor/PlayerAnimationEventsHandler.h"
#include "actor/PuppetController.h"
#include "effects/EffectsUtills.h"
#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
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
        subscriptions += h->OnDeathEvent().Listen([this](DamageInfo i) { HealthComponentOnOnDeathEvent(i); });
        subscriptions += h->OnHitEvent().Listen([this](DamageInfo i) { HealthComponentOnOnHitEvent(i); });
    }
    if (PlayerTargetingController* t = targetingController.Get()) {
        subscriptions += t->OnAttackStarted.Listen([this] { EffectsUtills::Spawn(attackStartEffect); });
        subscriptions += t->OnAttackDamaged.Listen([this] { EffectsUtills::Spawn(attackDamageEffect); });
    }
    if (PlayerMovementController* m = movementController.Get()) {
        subscriptions += m->OnMovementStartEvent.Listen([this] { runEffect = EffectsUtills::Spawn(runingEffect); });
        subscriptions += m->OnMovementEndEvent.Listen([this] {
            if (runEffect) EffectsUtills::Despawn(runEffect); // the handle stays
        });
        subscriptions += m->OnRebound.Listen([this] { EffectsUtills::Spawn(reboundEffect); });
    }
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
