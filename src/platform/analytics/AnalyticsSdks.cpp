/*
 * Keeps one pair of analytics clients for the current engine run; the accessors and installers all
 * go through Current(), which puts in fresh offline clients once the run id changes.
 */
#include "platform/analytics/AnalyticsSdks.h"

#include "platform/Engine.h"
#include "platform/analytics/OfflineAttributionSdk.h"
#include "platform/analytics/OfflineSocialSdk.h"

#include <cstdint>
#include <utility>

namespace sb {

struct AnalyticsSdks::Installed {
    uint64_t run = 0;
    std::shared_ptr<IAttributionSdk> attribution;
    std::shared_ptr<ISocialSdk> social;
};

AnalyticsSdks::Installed& AnalyticsSdks::Current() {
    static Installed installed;
    const uint64_t run = Engine::RunId();
    // The null checks make the first call fill both clients even if the run id equals the initial
    // 0.
    if (installed.run != run || !installed.attribution || !installed.social) {
        installed.run = run;
        installed.attribution = std::make_shared<OfflineAttributionSdk>();
        installed.social = std::make_shared<OfflineSocialSdk>();
    }
    return installed;
}

IAttributionSdk& AnalyticsSdks::Attribution() { return *Current().attribution; }
ISocialSdk& AnalyticsSdks::Social() { return *Current().social; }

void AnalyticsSdks::InstallAttribution(std::shared_ptr<IAttributionSdk> sdk) {
    // Fetched first, so a run change resets the pair before the new client is stored, not after.
    Installed& installed = Current();
    installed.attribution = sdk ? std::move(sdk) : std::make_shared<OfflineAttributionSdk>();
}

void AnalyticsSdks::InstallSocial(std::shared_ptr<ISocialSdk> sdk) {
    Installed& installed = Current();
    installed.social = sdk ? std::move(sdk) : std::make_shared<OfflineSocialSdk>();
}

} // namespace sb
