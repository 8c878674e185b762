#pragma once
#include "platform/analytics/ISocialSdk.h"

namespace sb {

// Stand-in for the social-network SDK: sends nothing, records what was asked. Its behaviour can
// be set up to match the cases the real SDK has: already initialised by someone else, failing to
// initialise, or finishing its initialisation later.
class OfflineSocialSdk : public ISocialSdk {
public:
    struct Behaviour {
        bool initializedAtStart = false;
        bool initSucceeds = true;
        bool completeLater = false; // keep the callback until CompletePendingInit()
    };

    OfflineSocialSdk() = default;
    explicit OfflineSocialSdk(Behaviour behaviour);

    bool IsInitialized() const override { return initialized_; }
    void Init(std::function<void()> onInitComplete) override;
    void ActivateApp() override { ++activations_; }

    // Finishes an initialisation held back by `completeLater`.
    void CompletePendingInit();

    int InitCalls() const { return initCalls_; }
    int Activations() const { return activations_; }

private:
    void Finish(std::function<void()>& callback);

    Behaviour behaviour_;
    bool initialized_ = false;
    int initCalls_ = 0;
    int activations_ = 0;
    std::function<void()> pending_;
};

} // namespace sb
