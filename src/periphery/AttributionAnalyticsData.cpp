#include "periphery/AttributionAnalyticsData.h"

#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"

namespace sb {

SB_REGISTER_DATA_ASSET(AttributionAnalyticsData);

void AttributionAnalyticsData::Reflect(Fields& f) {
    if (f.GetMode() == Fields::Mode::Dump) {
        // Dumps are for reading by people and end up in logs and bug reports; the key must not.
        std::string hidden = attributionDevKey.empty() ? "" : "(hidden)";
        f("attributionDevKey", hidden);
    } else {
        f("attributionDevKey", attributionDevKey);
    }
    f("appleAppID", appleAppID);
    f("androidPackageName", androidPackageName);
}

} // namespace sb
