#pragma once
#include "ui/HelperInfoBase.h"

namespace sb {

// A helper text shown in the HUD when the level's kill count reaches exactly this number.
// The field name keeps the authored data's spelling.
struct KilledEnemiesHelperInfo : HelperInfoBase {
    int KilledEnimiesCount = 0;

    void Reflect(Fields& f);
};

} // namespace sb
