#pragma once
#include "effects/EffectSpawnInfo.h"
#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/math/Math.h"
#include "platform/tween/TweenHandle.h"

namespace sb {

// The exit: it grows in when it opens and reports every player that walks into it.
class Portal final : public Component {
public:
    Event<> OnPlayerEntryToPortal;
    float showPortalDuration = 0.6f;
    EffectSpawnInfo collideEffect;

    void Reflect(Fields& f) override;
    void OnTrigger(Collider& other) override;
    // Rejoins the portal's colliders to the physics at its present scale (done once grown in).
    void ReseatTriggers();

protected:
    void Prewarm() override;
    void OnCreate() override;
    void OnDestroy() override;

private:
    Vec3 targetScale_{1};
    TweenHandle scaleIn_;
};

} // namespace sb
