/*
 * Wires the player's parts together through event subscriptions made on activation. Hits, strikes,
 * rebounds and runs spawn their effects from short handlers, while a death runs a fixed sequence
 * over movement, ragdoll, targeting and marker. A missing part skips only its own step, so the
 * others still work. Landing is the one action that is called from outside instead of being heard
 * through an event.
 */
#include "player/Player.h"

#include "actor/HealthComponent.h"
#include "actor/PlayerAnimationController.h"
#include "actor/PlayerAnimationEventsHandler.h"
#include "actor/PuppetController.h"
#include "effects/EffectsUtills.h"
#include "core/NeededRef.h"
#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "player/PlayerMovementController.h"
#include "player/PlayerTargetingController.h"

namespace sb {

// The six spawn effects have no RequireRef, unlike the parts and the marker, so a player without
// them is accepted.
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
    f.RequireRef("healthComponent", healthComponent, "is required: the player's health");
    f.RequireRef("animationController", animationController, "is required: sets the animator's triggers");
    f.RequireRef("targetingController", targetingController, "is required: the player's strike");
    f.RequireRef("movementController", movementController, "is required: the dash");
    f.RequireRef("animationEventsHandler", animationEventsHandler, "is required: relays the attack animation's events");
    f.RequireRef("puppetController", puppetController, "is required: the ragdoll death");
    f.RequireRef("InteractiveEffect", InteractiveEffect, "is required: the marker shown while the player lives");
}

void Player::OnActivate() {
    // landingEffect is not in this list, so activation leaves it as it was.
    for (EffectSpawnInfo* e : {&attackStartEffect, &attackDamageEffect, &runingEffect, &hitEffect, &reboundEffect})
        EffectsUtills::TryDisable(e->Effect.Get());
    if (Entity* marker = Needed(InteractiveEffect, *this, "InteractiveEffect")) marker->SetActive(true);

    if (HealthComponent* h = Needed(healthComponent, *this, "healthComponent")) {
        subscriptions += h->OnDeathEvent().Listen([this](DamageInfo i) { HealthComponentOnOnDeathEvent(i); });
        subscriptions += h->OnHitEvent().Listen([this](DamageInfo i) { HealthComponentOnOnHitEvent(i); });
    }
    if (PlayerTargetingController* t = Needed(targetingController, *this, "targetingController")) {
        subscriptions += t->OnAttackStarted.Listen([this] { EffectsUtills::Spawn(attackStartEffect); });
        subscriptions += t->OnAttackDamaged.Listen([this] { EffectsUtills::Spawn(attackDamageEffect); });
    }
    if (PlayerMovementController* m = Needed(movementController, *this, "movementController")) {
        // The run effect is the one whose handle is kept, because it lasts until the movement ends
        // and must then be despawned; the others are spawned and left to themselves.
        subscriptions += m->OnMovementStartEvent.Listen([this] { runEffect = EffectsUtills::Spawn(runingEffect); });
        subscriptions += m->OnMovementEndEvent.Listen([this] {
            if (runEffect) EffectsUtills::Despawn(runEffect); // the handle stays
        });
        subscriptions += m->OnRebound.Listen([this] { EffectsUtills::Spawn(reboundEffect); });
    }
}

void Player::HealthComponentOnOnHitEvent(DamageInfo) { EffectsUtills::Spawn(hitEffect); }

void Player::HealthComponentOnOnDeathEvent(DamageInfo info) {
    // Raised before anything is shut down. InputController answers it by ending its aim with the
    // last pull, so StopMovement has to come afterwards to end whatever that release sets off.
    OnPlayerDie.Raise();
    PlayerMovementController* movement = Needed(movementController, *this, "movementController");
    if (movement) movement->StopMovement();
    // The velocity is read after StopMovement, so the ragdoll gets what that call leaves on the
    // body, or zero when there is no movement controller. Swapping the two steps could change how
    // the body falls.
    if (PuppetController* puppet = Needed(puppetController, *this, "puppetController"))
        puppet->OnDeath(info, movement ? movement->BodyVelocity() : Vec3(0));
    if (PlayerTargetingController* t = Needed(targetingController, *this, "targetingController")) t->isDeath = true;
    if (Entity* marker = Needed(InteractiveEffect, *this, "InteractiveEffect")) marker->SetActive(false);
}

void Player::Landing() {
    EffectsUtills::Spawn(landingEffect);
    if (PlayerAnimationController* a = Needed(animationController, *this, "animationController")) a->Landing();
}

SB_REGISTER_COMPONENT(Player);

} // namespace sb
