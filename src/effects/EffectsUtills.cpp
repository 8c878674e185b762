/*
 * Forwards spawns and despawns to the effects manager; without one, a spawn returns a null handle
 * and a despawn does nothing.
 */
#include "effects/EffectsUtills.h"

#include "effects/EffectsManager.h"
#include "platform/Entity.h"
#include "platform/particles/ParticleSystem.h"

namespace sb {

SpawnedEffectHandle EffectsUtills::Spawn(const EffectSpawnInfo& info) {
    EffectsManager* m = EffectsManager::Instance();
    return m ? m->PlayEffect(info) : nullptr;
}

void EffectsUtills::Despawn(const SpawnedEffectHandle& effect) {
    if (EffectsManager* m = EffectsManager::Instance()) m->DespawnEffect(effect);
}

// A system without playOnCreate keeps its current state.
void EffectsUtills::TryDisable(ParticleSystem* ps) {
    if (ps && ps->playOnCreate) ps->GetEntity().SetActive(false);
}

} // namespace sb
