#pragma once
#include "actor/DamageInfo.h"
#include "effects/EffectSpawnInfo.h"
#include "platform/Component.h"
#include "platform/Ref.h"

#include <vector>

namespace sb {

class IDamagedObject;

// A radius blast. It hurts every damageable object of the level within reach (walls do not
// shelter) with a push that is strongest half-way out: Force falls off linearly to zero at the
// rim while Direction is the raw offset from the centre.
class BlowObject : public Component {
public:
    using Victims = std::vector<Ref<IDamagedObject>>;

    void Reflect(Fields& f) override;

    void BlowUp(DamageInfo info);

    // Victims come from the current level controller: the damageable objects it collected when
    // it created the level. This blast's own list, when set, is searched instead (null: the
    // level's); its owner keeps it alive while it is set.
    void SetVictims(const Victims* victims) { victims_ = victims; }

protected:
    void OnCreate() override;

    float radius = 0;
    EffectSpawnInfo blowupEffect;

private:
    const Victims* CurrentVictims() const;

    const Victims* victims_ = nullptr;
};

} // namespace sb
