#pragma once
#include "platform/Component.h"
#include "platform/Ref.h"
#include "player/AimingData.h"

#include <cstdint>

namespace sb {

class SpriteRenderer;
class Transform;

// Shows an arrow at the player, turned to the aim, whose visible length is set by sliding a mask
// along the arrow in proportion to the aim's strength.
class SpriteTrajectory final : public Component {
public:
    Ref<Transform> rootTargetTransform;
    Ref<SpriteRenderer> defaultSprite;
    Ref<Transform> mask;
    // Where the player stands; the level flow provides it when this is left empty.
    Ref<Transform> playerTransform;

    void Reflect(Fields& f) override;

protected:
    void OnCreate() override;
    void OnActivate() override;

private:
    void OnAimingStart();
    void OnAimingChanged(AimingData data);
    void SetArrowVisible(bool visible);
    void MoveToPlayer();

    float spriteHeigt = 0;
};

} // namespace sb
