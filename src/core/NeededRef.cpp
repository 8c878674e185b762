#include "core/NeededRef.h"

#include "platform/Component.h"
#include "platform/Engine.h"
#include "platform/Entity.h"
#include "platform/Log.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sb {
namespace {

// A component is known by its slot and generation, which no later object shares, so a report
// outlives its component harmlessly. The list grows only with faults, never in valid play.
struct Reported {
    uint32_t slot;
    uint32_t generation;
    std::string_view field;
};
struct ReportLog {
    uint64_t run = 0;
    std::vector<Reported> reported;
};
ReportLog& Reports() {
    static ReportLog log;
    return log;
}

} // namespace

void ReportMissingRef(const Component& owner, const char* field) {
    ReportLog& log = Reports();
    if (log.run != Engine::RunId()) {
        log.reported.clear();
        log.run = Engine::RunId();
    }
    const Reported key{owner.SlotIndex(), owner.Generation(), field};
    const bool seen = std::any_of(log.reported.begin(), log.reported.end(), [&](const Reported& r) {
        return r.slot == key.slot && r.generation == key.generation && r.field == key.field;
    });
    if (seen) return;
    log.reported.push_back(key);
    Log::Error(std::string(owner.TypeName()) + " on '" + owner.GetEntity().Name() + "': the required reference '" +
               field + "' is empty; what needs it is skipped");
}

} // namespace sb
