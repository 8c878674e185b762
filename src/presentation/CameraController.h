#pragma once
#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/math/Math.h"

namespace sb {

class Player;

// A plain follow camera for scenes that want one: it keeps the offset to the player it had when
// it was created and, if asked, keeps looking at the player. Nothing in the game drives it.
class CameraController final : public Component {
public:
    Ref<Player> player;
    bool shouldFollowByPlayer = true;
    bool shouldLookAtPlayer = true;

    void Reflect(Fields& f) override;

    void TryFollowByPlayer();
    Vec3 CameraOffsetFromPlayer() const { return cameraOffsetFromPlayer; }

protected:
    void OnCreate() override;
    void OnLateUpdate() override;

private:
    Vec3 cameraOffsetFromPlayer{0};
};

} // namespace sb
