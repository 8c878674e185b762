/*
 * Ties an effect to a health component: activation hands the effect to TryDisable and subscribes
 * to the death event, whose handler spawns it whatever the damage was.
 */
#include "presentation/DeathEffect.h"

#include "actor/HealthComponent.h"
#include "effects/EffectsUtills.h"
#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "platform/particles/ParticleSystem.h"

namespace sb {

void DeathEffect::Reflect(Fields& f) {
    f("health", health);
    f("effect", effect);
    f.RequireRef("health", health, "is required: the health whose death plays the effect");
}

void DeathEffect::OnActivate() {
    EffectsUtills::TryDisable(effect.Effect.Get());
    if (HealthComponent* h = health.Get()) subscriptions += h->OnDeathEvent().Listen(this, &DeathEffect::HealthOnDeath);
}

void DeathEffect::HealthOnDeath(DamageInfo) { EffectsUtills::Spawn(effect); }

SB_REGISTER_COMPONENT(DeathEffect);

} // namespace sb
