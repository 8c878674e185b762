#pragma once
#include "periphery/OncePerRunFlag.h"
#include "platform/Component.h"

namespace sb {

// Starts the social-network SDK once per run and reports the app's launch. The first instance
// survives scene loads; any later one removes its own entity and does nothing.
class SocialAnalytics : public Component {
public:
    static OncePerRunFlag isExsist;

    // Completion of the SDK's initialisation: report the launch, or note that it failed.
    void InitCallback();

protected:
    void OnCreate() override;

private:
};

} // namespace sb
