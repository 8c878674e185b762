/*
 * Appends each call to one list in call order, copying the views into owned strings so that a
 * record stays valid after the caller's buffers are gone.
 */
#include "platform/analytics/OfflineAttributionSdk.h"

namespace sb {

void OfflineAttributionSdk::SetDeveloperKey(std::string_view devKey) {
    calls_.push_back({Call::Kind::SetDeveloperKey, std::string(devKey), {}});
}

void OfflineAttributionSdk::SetAppId(std::string_view appId) {
    calls_.push_back({Call::Kind::SetAppId, std::string(appId), {}});
}

void OfflineAttributionSdk::Init(std::string_view devKey, std::string_view callbackReceiver) {
    calls_.push_back({Call::Kind::Init, std::string(devKey), std::string(callbackReceiver)});
}

} // namespace sb
