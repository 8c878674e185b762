#include "presentation/SpriteTrajectory.h"

#include "actor/LevelInPlay.h"
#include "core/NeededRef.h"
#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "platform/render/SpriteRenderer.h"
#include "player/InputController.h"

namespace sb {

void SpriteTrajectory::Reflect(Fields& f) {
    f("rootTargetTransform", rootTargetTransform);
    f("defaultSprite", defaultSprite);
    f("mask", mask);
    f("playerTransform", playerTransform);
    f.RequireRef("rootTargetTransform", rootTargetTransform, "is required: the arrow shown while aiming");
    f.RequireRef("defaultSprite", defaultSprite, "is required: the arrow sprite whose height the aim stretches");
    f.RequireRef("mask", mask, "is required: the mask that reveals the arrow with the aim's strength");
}

void SpriteTrajectory::OnCreate() {
    if (const SpriteRenderer* s = Needed(defaultSprite, *this, "defaultSprite")) spriteHeigt = s->size.y;
    SetArrowVisible(false);
}

void SpriteTrajectory::OnActivate() {
    subscriptions += InputController::AimingStartEvent.Listen([this] { OnAimingStart(); });
    subscriptions += InputController::AimingChangedEvent.Listen([this](AimingData d) { OnAimingChanged(d); });
    subscriptions += InputController::AimingEndEvent.Listen([this](AimingData) { SetArrowVisible(false); });
}

void SpriteTrajectory::SetArrowVisible(bool visible) {
    if (Transform* root = Needed(rootTargetTransform, *this, "rootTargetTransform")) root->GetEntity().SetActive(visible);
}

void SpriteTrajectory::MoveToPlayer() {
    Transform* root = rootTargetTransform.Get();
    const Transform* player = playerTransform.Get();
    if (!player) player = LevelInPlay::Current().PlayerTransform();
    if (root && player) root->SetPosition(player->Position());
}

// A new aim starts with nothing revealed: the mask still sits where the previous aim left it, and
// a press that has not moved yet would show that aim's arrow although its release does nothing.
void SpriteTrajectory::OnAimingStart() {
    if (Transform* m = Needed(mask, *this, "mask")) m->SetLocalPosition({0, 0, 0});
    SetArrowVisible(true);
    MoveToPlayer();
}

// A change without strength leaves the arrow as the last aim left it.
void SpriteTrajectory::OnAimingChanged(AimingData data) {
    if (math::Approximately(data.magnitude, 0)) return;
    if (Transform* m = Needed(mask, *this, "mask")) m->SetLocalPosition({0, data.magnitude * spriteHeigt, 0});
    if (Transform* root = Needed(rootTargetTransform, *this, "rootTargetTransform")) root->SetForward(data.direction);
    MoveToPlayer();
}

SB_REGISTER_COMPONENT(SpriteTrajectory);

} // namespace sb
