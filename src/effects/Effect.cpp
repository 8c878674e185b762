/*
 * Holds a list of particle systems, loaded from data or gathered from the entity's hierarchy, and
 * restarts them together.
 */
#include "effects/Effect.h"

#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "platform/particles/ParticleSystem.h"

namespace sb {

void Effect::Reflect(Fields& f) { f("particleSystems", particleSystems); }

void Effect::Replay() {
    for (auto& ps : particleSystems) {
        // A system destroyed since it was listed gives null and is skipped.
        if (ParticleSystem* p = ps.Get()) {
            p->Stop(true);
            p->Play(true);
        }
    }
}

void Effect::ReloadParticleSystems() {
    // Emptied first, so repeated calls leave no duplicates.
    particleSystems.clear();
    std::vector<ParticleSystem*> found;
    GetEntity().GetComponentsInChildren<ParticleSystem>(found, false);
    for (ParticleSystem* p : found) particleSystems.emplace_back(p);
}

SB_REGISTER_COMPONENT(Effect);

} // namespace sb
