#pragma once
#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/audio/AudioSystem.h"

namespace sb {

struct AimingData;

// The sound of the slingshot, on the player: a tone that stretches upwards with the pull while
// aiming (never slowed: it is the player's own hand), and the whoosh of the release, louder and
// higher the stronger the aim, when the dash starts.
class AimSound final : public Component {
public:
    std::string_view TypeName() const override { return "AimSound"; }
    void Reflect(Fields& f) override;

    Ref<SoundClip> aimTone;  // a looped clip
    float tonePitchMin = 0.8f;
    float tonePitchMax = 2.0f;
    float toneVolumeMin = 0.3f;
    float toneVolume = 0.6f;
    Ref<SoundClip> dash;
    float dashVolumeMin = 0.35f;
    float dashPitchMin = 0.85f;
    float dashPitchMax = 1.2f;

    AudioVoice ToneVoice() const { return tone_; }

protected:
    void OnCreate() override;
    void OnActivate() override;
    void OnDeactivate() override;

private:
    void InputControllerOnAimingStartEvent();
    void InputControllerOnAimingChangedEvent(AimingData data);
    void InputControllerOnAimingEndEvent(AimingData data);
    void MovementOnOnMovementStartEvent();
    void StopTone();

    AudioVoice tone_;
    float lastStrength_ = 0;
};

} // namespace sb
