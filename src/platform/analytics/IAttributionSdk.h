#pragma once
#include <string_view>

namespace sb {

// Client of the install-attribution analytics service. The developer key is a secret issued by
// the service: implementations hand it on and never write it to a log or to output.
class IAttributionSdk {
public:
    virtual ~IAttributionSdk() = default;

    virtual void SetDeveloperKey(std::string_view devKey) = 0;
    virtual void SetAppId(std::string_view appId) = 0;
    // `callbackReceiver` names the entity under which the SDK's own callback component lives.
    virtual void Init(std::string_view devKey, std::string_view callbackReceiver) = 0;
    // That name is fixed by the SDK, not by the game.
    virtual std::string_view CallbackReceiverName() const = 0;
};

} // namespace sb
