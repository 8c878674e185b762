/*
 * Names a hit's three fields for reflection, so they can be authored.
 */
#include "actor/DamageInfo.h"

#include "platform/Reflect.h"

namespace sb {

void DamageInfo::Reflect(Fields& f) {
    f("Damage", Damage);
    f("Force", Force);
    f("Direction", Direction);
}

} // namespace sb
