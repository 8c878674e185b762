#pragma once
#include "combat/DamageInfo.h"
#include "platform/Component.h"
#include "platform/Ref.h"
#include "presentation/EffectSpawnInfo.h"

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

    // Where blasts look for victims: the damageable objects the current level collected. The level
    // flow installs its list for the run; the owner of the list keeps it alive while it is set.
    static void SetLevelVictims(const Victims* victims);
    // This blast's own list, ahead of the level's (null: use the level's).
    void SetVictims(const Victims* victims) { victims_ = victims; }

protected:
    float radius = 0;
    EffectSpawnInfo blowupEffect;

private:
    const Victims* CurrentVictims() const;

    const Victims* victims_ = nullptr;
};

} // namespace sb
