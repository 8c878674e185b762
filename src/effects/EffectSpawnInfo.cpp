/*
 * Binds the spawn settings to their data names and checks the lifetime.
 */
#include "effects/EffectSpawnInfo.h"

#include "platform/Reflect.h"
#include "platform/particles/ParticleSystem.h"

namespace sb {

void EffectSpawnInfo::Reflect(Fields& f) {
    f("Effect", Effect);
    f("ShouldCopy", ShouldCopy);
    f("ShouldAutoDestroy", ShouldAutoDestroy);
    f("LifeTime", LifeTime);
    f("IsUnscaled", IsUnscaled);
    // Comes after the bindings so it tests the value just read; 0 passes.
    f.Require(LifeTime >= 0, "LifeTime", "must not be negative");
}

} // namespace sb
