/*
 * Finds a helper text by exact kill count, scanning the reflected rows in order.
 */
#include "ui/IngameHelperTexts.h"

#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"

namespace sb {

SB_REGISTER_DATA_ASSET(IngameHelperTexts);

void IngameHelperTexts::Reflect(Fields& f) { f("killedEnemiesHelperInfos", killedEnemiesHelperInfos); }

const std::string& IngameHelperTexts::GetKilledEnemiesText(int killedCount) const {
    // Static, so the reference returned for a miss outlives the call.
    static const std::string none;
    for (const KilledEnemiesHelperInfo& row : killedEnemiesHelperInfos)
        if (row.KilledEnimiesCount == killedCount) return row.HelperText;
    return none;
}

} // namespace sb
