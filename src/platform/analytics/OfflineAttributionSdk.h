#pragma once
#include "platform/analytics/IAttributionSdk.h"

#include <string>
#include <vector>

namespace sb {

// Stand-in for the attribution SDK where the real one does not exist (desktop, headless, tests).
// It sends nothing and writes nothing; it only records the calls so tests can check them.
class OfflineAttributionSdk : public IAttributionSdk {
public:
    static constexpr const char* ReceiverName = "AttributionCallbacks";

    struct Call {
        enum class Kind { SetDeveloperKey, SetAppId, Init } kind;
        std::string value;    // the key or the app id
        std::string receiver; // Init only
        friend bool operator==(const Call&, const Call&) = default;
    };

    void SetDeveloperKey(std::string_view devKey) override;
    void SetAppId(std::string_view appId) override;
    void Init(std::string_view devKey, std::string_view callbackReceiver) override;
    std::string_view CallbackReceiverName() const override { return ReceiverName; }

    const std::vector<Call>& Calls() const { return calls_; }

private:
    std::vector<Call> calls_;
};

} // namespace sb
