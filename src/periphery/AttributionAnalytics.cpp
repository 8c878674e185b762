/*
 * Lets one instance per engine run start the attribution SDK, however often its scene is loaded.
 * OnCreate decides by the shared static flag which instance that is, and OnStart acts on the
 * decision.
 */
#include "periphery/AttributionAnalytics.h"

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "platform/analytics/AnalyticsSdks.h"

namespace sb {

SB_REGISTER_COMPONENT(AttributionAnalytics);

OncePerRunFlag AttributionAnalytics::isExsist;

void AttributionAnalytics::Reflect(Fields& f) { f("data", data); }

void AttributionAnalytics::OnCreate() {
    if (isExsist) {
        duplicate_ = true;
        Destroy(GetEntity());
        return;
    }
    // Set at creation, not once the SDK has started, so a second instance created before this
    // one's OnStart already sees itself as the duplicate.
    isExsist.Set();
    KeepAcrossLoads(GetEntity());
}

// A duplicate is destroyed at the end of its first frame, but its OnStart may come first.
void AttributionAnalytics::OnStart() {
    if (duplicate_) return;
    const AttributionAnalyticsData* ids = data.Get();
    if (!ids) {
        Log::Error("AttributionAnalytics on '" + GetEntity().Name() +
                   "': 'data' is not set, so the attribution SDK is not started; set it to the "
                   "AttributionAnalyticsData asset");
        return;
    }
    IAttributionSdk& sdk = AnalyticsSdks::Attribution();
    // The key and app id are handed over before Init.
    sdk.SetDeveloperKey(ids->attributionDevKey);
    sdk.SetAppId(ids->androidPackageName);
    sdk.Init(ids->attributionDevKey, sdk.CallbackReceiverName());
}

} // namespace sb
