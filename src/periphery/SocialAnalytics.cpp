/*
 * The first instance sets the shared flag, keeps its entity across loads and reports the launch,
 * at once if the SDK is already up, otherwise from InitCallback.
 */
#include "periphery/SocialAnalytics.h"

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Ref.h"
#include "platform/TypeRegistry.h"
#include "platform/analytics/AnalyticsSdks.h"

namespace sb {

SB_REGISTER_COMPONENT(SocialAnalytics);

OncePerRunFlag SocialAnalytics::isExsist;

void SocialAnalytics::OnCreate() {
    if (isExsist) {
        Destroy(GetEntity());
        return;
    }
    // Set before the SDK starts, so an instance created while initialisation is still running
    // already finds the flag and removes itself.
    isExsist.Set();
    KeepAcrossLoads(GetEntity());

    ISocialSdk& sdk = AnalyticsSdks::Social();
    if (sdk.IsInitialized()) {
        sdk.ActivateApp();
        return;
    }
    // The SDK may finish after this component is gone (end of the run); the handle notices.
    sdk.Init([self = Ref<SocialAnalytics>(this)] {
        if (SocialAnalytics* analytics = self.Get()) analytics->InitCallback();
    });
}

void SocialAnalytics::InitCallback() {
    ISocialSdk& sdk = AnalyticsSdks::Social();
    if (sdk.IsInitialized()) sdk.ActivateApp();
    else Log::Info("Failed to initialize the social network SDK");
}

} // namespace sb
