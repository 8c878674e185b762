#pragma once
#include "core/ICustomUpdate.h"
#include "core/IEventHandler.h"
#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Ref.h"
#include "player/AimingData.h"

namespace sb {

class Player;

// Turns a drag on the screen into an aim, read as a slingshot pull, and publishes it on three
// class-wide events so the dash, time control, the camera and the aim visuals can follow it
// without knowing this component. Drags arrive as bus keys from the drag surface; the pointer is
// sampled when the drag starts and then once per rendered frame, whatever the time scale.
class InputController final : public Component, public IEventHandler, public ICustomUpdate {
public:
    float maxAimingMagnitude = 300;
    Ref<Player> player;

    static inline Event<> AimingStartEvent;
    static inline Event<AimingData> AimingChangedEvent;
    static inline Event<AimingData> AimingEndEvent;

    void Reflect(Fields& f) override;

    void AimingStart();
    void AimingChanged();
    void AimingEnd();
    // Ends the aim without a release: AimingEndEvent with AimingData::Cancelled().
    void AimingCancel();
    void OnEvent(std::string_view eventKey, std::span<const std::any> pars) override;
    void CustomUpdate(float deltaTime) override;

    bool IsAiming() const { return isAiming; }
    AimingData GetAimingData() const;
    float GetNormalizedMagnitude(float magnitude) const;
    void PlayerOnOnPlayerDie();

protected:
    void OnActivate() override;

private:
    Vec3 firstTouchPos{0};
    Vec3 currentTouchPos{0};
    bool isAiming = false;
};

} // namespace sb
