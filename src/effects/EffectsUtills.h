#pragma once
#include "effects/EffectSpawnInfo.h"
#include "effects/SpawnedEffect.h"

namespace sb {

class ParticleSystem;

struct EffectsUtills {
    static SpawnedEffectHandle Spawn(const EffectSpawnInfo& info);
    static void Despawn(const SpawnedEffectHandle& effect);
    // Keeps an authored system that would start by itself switched off until it is spawned.
    static void TryDisable(ParticleSystem* ps);
};

} // namespace sb
