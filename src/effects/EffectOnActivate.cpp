/*
 * Passes its spawn settings to EffectsUtills on each activation and keeps no handle, so it does
 * nothing to the effect on deactivation.
 */
#include "effects/EffectOnActivate.h"

#include "effects/EffectsUtills.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"

namespace sb {

void EffectOnActivate::Reflect(Fields& f) {
    f("effect", effect);
    f.RequireRef("effect", effect.Effect, "is required: the particle system played on activation");
}

void EffectOnActivate::OnActivate() { EffectsUtills::Spawn(effect); }

SB_REGISTER_COMPONENT(EffectOnActivate);

} // namespace sb
