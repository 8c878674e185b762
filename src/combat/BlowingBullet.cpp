#include "combat/BlowingBullet.h"

#include "combat/BlowObject.h"
#include "effects/EffectsUtills.h"
#include "core/NeededRef.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"

namespace sb {

SB_REGISTER_COMPONENT(BlowingBullet);

void BlowingBullet::Reflect(Fields& f) {
    BulletBase::Reflect(f);
    f("blowObject", blowObject);
    f.RequireRef("blowObject", blowObject, "is required: the blast the bullet sets off");
    f("trail", trail);
}

void BlowingBullet::OnActivate() {
    BulletBase::OnActivate();
    EffectsUtills::Spawn(trail);
}

void BlowingBullet::Destroy() {
    // Only a flight that is still going explodes: a bullet already ended is not blown up again.
    if (!InFlight()) return;
    // The shooter's bookkeeping hears of the end before the blast runs.
    BulletBase::Destroy();
    if (BlowObject* blast = Needed(blowObject, *this, "blowObject")) blast->BlowUp(damageInfo);
}

} // namespace sb
