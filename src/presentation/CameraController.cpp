/*
 * Records the world-space offset to the player at creation and applies it on each late update, so
 * the player's turning does not swing the camera around.
 */
#include "presentation/CameraController.h"

#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/Transform.h"
#include "platform/TypeRegistry.h"
#include "player/Player.h"

namespace sb {

void CameraController::Reflect(Fields& f) {
    f("player", player);
    f("shouldFollowByPlayer", shouldFollowByPlayer);
    f("shouldLookAtPlayer", shouldLookAtPlayer);
}

void CameraController::OnCreate() {
    if (const Player* p = player.Get())
        cameraOffsetFromPlayer = GetTransform().Position() - p->GetTransform().Position();
}

void CameraController::OnLateUpdate() { TryFollowByPlayer(); }

void CameraController::TryFollowByPlayer() {
    const Player* p = player.Get();
    if (!p) return;
    const Vec3 playerPosition = p->GetTransform().Position();
    Transform& rig = GetTransform();
    // Position before rotation: LookAt aims from where the camera stands, so the other order would
    // aim from the previous frame's place.
    if (shouldFollowByPlayer) rig.SetPosition(playerPosition + cameraOffsetFromPlayer);
    if (shouldLookAtPlayer) rig.LookAt(playerPosition, {0, 1, 0});
}

SB_REGISTER_COMPONENT(CameraController);

} // namespace sb
