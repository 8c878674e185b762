/*
 * Reflects the inherited text first, then the row's own kill count.
 */
#include "ui/KilledEnemiesHelperInfo.h"

#include "platform/Reflect.h"

namespace sb {

void KilledEnemiesHelperInfo::Reflect(Fields& f) {
    HelperInfoBase::Reflect(f);
    f("KilledEnimiesCount", KilledEnimiesCount);
}

} // namespace sb
