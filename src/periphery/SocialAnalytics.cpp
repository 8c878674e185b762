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
        duplicate_ = true;
        Destroy(GetEntity());
        return;
    }
    isExsist.Set();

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

// Survives scene loads from here on rather than from OnCreate: moving a root while its scene is
// activating its roots makes the engine skip the root after it.
void SocialAnalytics::OnStart() {
    if (!duplicate_) DontDestroyOnLoad(GetEntity());
}

void SocialAnalytics::InitCallback() {
    ISocialSdk& sdk = AnalyticsSdks::Social();
    if (sdk.IsInitialized()) sdk.ActivateApp();
    else Log::Info("Failed to initialize the social network SDK");
}

} // namespace sb
