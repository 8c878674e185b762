/*
 * Links the static aiming events to the camera: each change sets the view size from the aim's
 * magnitude, and the end restores the default. The handlers keep no state.
 */
#include "periphery/PracticeCameraZoom.h"

#include "platform/TypeRegistry.h"
#include "player/InputController.h"
#include "presentation/NewCameraController.h"

namespace sb {

void PracticeCameraZoom::OnActivate() {
    subscriptions += InputController::AimingChangedEvent.Listen([](AimingData d) { OnAimingChanged(d); });
    subscriptions += InputController::AimingEndEvent.Listen([](AimingData d) { OnAimingEnd(d); });
}

void PracticeCameraZoom::OnAimingChanged(AimingData data) {
    // The camera is looked up on every event, so without one the aim simply has no effect.
    if (NewCameraController* camera = NewCameraController::Instance()) camera->SetOrthoSize(data.magnitude);
}

void PracticeCameraZoom::OnAimingEnd(AimingData) {
    if (NewCameraController* camera = NewCameraController::Instance()) camera->ReturnToDefaultOrthoSize();
}

SB_REGISTER_COMPONENT(PracticeCameraZoom);

} // namespace sb
