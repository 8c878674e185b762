#include "periphery/PracticeCameraZoom.h"

#include "platform/TypeRegistry.h"
#include "player/InputController.h"
#include "presentation/NewCameraController.h"

namespace sb {

void PracticeCameraZoom::OnActivate() {
    changedToken_ = InputController::AimingChangedEvent.Subscribe([](AimingData d) { OnAimingChanged(d); });
    endToken_ = InputController::AimingEndEvent.Subscribe([](AimingData d) { OnAimingEnd(d); });
    subscribed_ = true;
}

void PracticeCameraZoom::OnDeactivate() {
    if (!subscribed_) return;
    InputController::AimingChangedEvent.Unsubscribe(changedToken_);
    InputController::AimingEndEvent.Unsubscribe(endToken_);
    subscribed_ = false;
}

void PracticeCameraZoom::OnAimingChanged(AimingData data) {
    if (NewCameraController* camera = NewCameraController::Instance()) camera->SetOrthoSize(data.magnitude);
}

void PracticeCameraZoom::OnAimingEnd(AimingData) {
    if (NewCameraController* camera = NewCameraController::Instance()) camera->ReturnToDefaultOrthoSize();
}

SB_REGISTER_COMPONENT(PracticeCameraZoom);

} // namespace sb
