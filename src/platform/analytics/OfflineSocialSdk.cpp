/*
 * Counts each Init() and either finishes it at once or parks its callback until
 * CompletePendingInit().
 */
#include "platform/analytics/OfflineSocialSdk.h"

#include <utility>

namespace sb {

OfflineSocialSdk::OfflineSocialSdk(Behaviour behaviour)
    : behaviour_(behaviour), initialized_(behaviour.initializedAtStart) {}

void OfflineSocialSdk::Init(std::function<void()> onInitComplete) {
    ++initCalls_;
    if (behaviour_.completeLater) {
        pending_ = std::move(onInitComplete);
        return;
    }
    Finish(onInitComplete);
}

void OfflineSocialSdk::CompletePendingInit() {
    // Emptied before the call, so an Init() made inside the callback can park its own.
    std::function<void()> callback = std::exchange(pending_, nullptr);
    Finish(callback);
}

void OfflineSocialSdk::Finish(std::function<void()>& callback) {
    // Set before the callback runs, since it may ask IsInitialized().
    if (behaviour_.initSucceeds) initialized_ = true;
    if (callback) callback();
}

} // namespace sb
