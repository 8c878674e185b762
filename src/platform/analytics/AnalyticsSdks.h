#pragma once
#include "platform/analytics/IAttributionSdk.h"
#include "platform/analytics/ISocialSdk.h"

#include <memory>

namespace sb {

// Where game code finds the analytics SDK clients. Each run of the engine starts with fresh
// offline stand-ins; a platform (or a test) installs its own clients for the current run, so
// nothing recorded or installed in one run leaks into the next.
class AnalyticsSdks {
public:
    static IAttributionSdk& Attribution();
    static ISocialSdk& Social();

    // Replace the client for the current run (install after the engine has started).
    static void InstallAttribution(std::shared_ptr<IAttributionSdk> sdk);
    static void InstallSocial(std::shared_ptr<ISocialSdk> sdk);

private:
    struct Installed;
    static Installed& Current();
};

} // namespace sb
