#pragma once
#include "platform/Component.h"
#include "platform/Ref.h"

namespace sb {

class HealthComponent;
class TargetingBase;

// Hurts its character on every collision with a moving hazard ("DamageObstacle"), and lets the
// character strike back at the hazard. A hazard at rest is harmless.
class ObstacleHitter final : public Component {
public:
    Ref<HealthComponent> healthComponent;
    Ref<TargetingBase> targetingBase;

    void Reflect(Fields& f) override;
    void OnCollision(const Collision& collision) override;
};

} // namespace sb
