#pragma once
#include "periphery/AttributionAnalyticsData.h"
#include "periphery/OncePerRunFlag.h"
#include "platform/Component.h"
#include "platform/Ref.h"

namespace sb {

// Starts the install-attribution SDK once per run. The first instance survives scene loads;
// any later one (a scene holding it loaded again) removes its own entity and does nothing.
class AttributionAnalytics : public Component {
public:
    void Reflect(Fields& f) override;

    Ref<AttributionAnalyticsData> data;
    static OncePerRunFlag isExsist;

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    bool duplicate_ = false; // its entity goes at the end of the frame; until then it stays idle
};

} // namespace sb
