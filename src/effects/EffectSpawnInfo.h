#pragma once
#include "platform/Ref.h"

namespace sb {

class ParticleSystem;
class Fields;

// How an effect is played, authored inside the components that play it: which particle system,
// in place or as a copy, and whether it switches itself off after a lifetime in game or real time.
struct EffectSpawnInfo {
    Ref<ParticleSystem> Effect;
    bool ShouldCopy = false;
    bool ShouldAutoDestroy = false;
    float LifeTime = 0;
    bool IsUnscaled = false;

    void Reflect(Fields& f);
};

} // namespace sb
