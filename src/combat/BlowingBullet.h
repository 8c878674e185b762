#pragma once
#include "combat/BulletBase.h"
#include "effects/EffectSpawnInfo.h"
#include "platform/Ref.h"

namespace sb {

class BlowObject;

// A bullet that explodes wherever its flight ends: on a hit, on a destroying layer, or when its
// shooter disposes of it.
class BlowingBullet : public BulletBase {
public:
    Ref<BlowObject> blowObject;
    EffectSpawnInfo trail;

    void Reflect(Fields& f) override;

protected:
    // Every flight starts its trail: pooled bullets are reactivated, not created again.
    void OnActivate() override;
    void Destroy() override;
};

} // namespace sb
