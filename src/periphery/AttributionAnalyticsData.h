#pragma once
#include "platform/DataAsset.h"

#include <string>

namespace sb {

// The identifiers the attribution service issued for this app. The developer key is a secret:
// it goes to the SDK and nowhere else.
class AttributionAnalyticsData : public DataAsset {
public:
    void Reflect(Fields& f) override;

    std::string attributionDevKey;
    std::string appleAppID; // the app's id on the other mobile platform; not read here
    std::string androidPackageName;
};

} // namespace sb
