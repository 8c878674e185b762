#include "combat/BlowObject.h"

#include "actor/IDamagedObject.h"
#include "actor/LevelInPlay.h"
#include "effects/EffectsManager.h"
#include "effects/EffectsUtills.h"
#include "platform/Reflect.h"
#include "platform/Transform.h"
#include "platform/TypeRegistry.h"

namespace sb {

SB_REGISTER_COMPONENT(BlowObject);

void BlowObject::Reflect(Fields& f) {
    f("radius", radius);
    f("blowupEffect", blowupEffect);
}

const BlowObject::Victims* BlowObject::CurrentVictims() const {
    if (victims_) return victims_;
    return LevelInPlay::Current().DamagedObjects();
}

// A blast's burst is copied (its carrier is gone a moment later); the copy is made now, with the
// level, not in the middle of the battle.
void BlowObject::OnCreate() {
    if (EffectsManager* effects = EffectsManager::Instance()) effects->Prewarm(blowupEffect);
}

void BlowObject::BlowUp(DamageInfo info) {
    const Vec3 centre = GetTransform().Position();
    if (const Victims* victims = CurrentVictims()) {
        // Indexed, not iterated: a victim's death handlers run inside this loop and may set off
        // further blasts over the same list.
        for (size_t i = 0; i < victims->size(); ++i) {
            IDamagedObject* victim = (*victims)[i].Get();
            if (!victim) continue; // gone with its entity since the level was created
            const Vec3 offset = victim->Owner().Position() - centre;
            const float distance = glm::length(offset);
            if (distance > radius) continue;
            // A zero radius still reaches a victim right at the centre, and the centre always
            // takes the full force; dividing by the radius there would give NaN.
            const float falloff = radius > 0 ? (radius - distance) / radius : 1.0f;
            victim->Damage({info.Damage, info.Force * falloff, offset});
        }
    }
    EffectsUtills::Spawn(blowupEffect);
}

} // namespace sb
