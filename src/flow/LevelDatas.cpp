/*
 * Loads and checks the list's authored fields, leaving out packFolder, which belongs to the run.
 */
#include "flow/LevelDatas.h"

#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"

namespace sb {

void LevelDatas::Reflect(Fields& f) {
    f("availableLevels", availableLevels);
    f("defaultParSeconds", defaultParSeconds);
    f.Require(defaultParSeconds > 0 && defaultParSeconds <= 3600, "defaultParSeconds",
              "must be above 0 and at most 3600 seconds");
    // Only a load insists on a level; in other modes an empty list passes.
    f.Require(f.GetMode() != Fields::Mode::Load || !availableLevels.empty(), "availableLevels",
              "must list at least one level template");
}

SB_REGISTER_DATA_ASSET(LevelDatas);

} // namespace sb
