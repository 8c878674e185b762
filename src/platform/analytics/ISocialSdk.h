#pragma once
#include <functional>

namespace sb {

// Client of the social-network SDK, as far as the game uses it: start-up and launch reports.
class ISocialSdk {
public:
    virtual ~ISocialSdk() = default;

    virtual bool IsInitialized() const = 0;
    // `onInitComplete` runs when initialisation has finished, successfully or not; ask
    // IsInitialized() to know which. It may run at once or in a later frame.
    virtual void Init(std::function<void()> onInitComplete) = 0;
    // Reports one launch of the app.
    virtual void ActivateApp() = 0;
};

} // namespace sb
