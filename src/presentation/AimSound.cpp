/*
 * Plays a tone while the aim is held and a second clip when the dash begins. The aiming events
 * start, retune and stop tone_, and the end event also stores the aim's strength in lastStrength_.
 * The movement start event carries no strength of its own, so the dash sound is built from that
 * stored value. Playing is skipped when there is no audio system or the clip is unset.
 */
#include "presentation/AimSound.h"

#include "platform/Engine.h"
#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/Transform.h"
#include "platform/TypeRegistry.h"
#include "player/AimingData.h"
#include "player/InputController.h"
#include "player/PlayerMovementController.h"

#include <algorithm>

namespace sb {

namespace {
// Clamped, so a magnitude outside 0 to 1 cannot push pitch or gain past the limits checked in
// Reflect.
float Lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }
void Prepare(const Ref<SoundClip>& clip) {
    if (AudioSystem* audio = AudioSystem::Current(); audio && clip) audio->Prepare(*clip);
}
} // namespace

void AimSound::Reflect(Fields& f) {
    f("aimTone", aimTone);
    f("tonePitchMin", tonePitchMin);
    f("tonePitchMax", tonePitchMax);
    f("toneVolumeMin", toneVolumeMin);
    f("toneVolume", toneVolume);
    f("dash", dash);
    f("dashVolumeMin", dashVolumeMin);
    f("dashPitchMin", dashPitchMin);
    f("dashPitchMax", dashPitchMax);
    auto pitch = [](float p) { return p >= 0.05f && p <= 8; };
    auto unit = [](float v) { return v >= 0 && v <= 1; };
    f.Require(pitch(tonePitchMin), "tonePitchMin", "must be from 0.05 to 8");
    f.Require(pitch(tonePitchMax), "tonePitchMax", "must be from 0.05 to 8");
    f.Require(pitch(dashPitchMin), "dashPitchMin", "must be from 0.05 to 8");
    f.Require(pitch(dashPitchMax), "dashPitchMax", "must be from 0.05 to 8");
    f.Require(unit(toneVolumeMin), "toneVolumeMin", "must be from 0 to 1");
    f.Require(unit(toneVolume), "toneVolume", "must be from 0 to 1");
    f.Require(unit(dashVolumeMin), "dashVolumeMin", "must be from 0 to 1");
}

void AimSound::OnCreate() {
    Prepare(aimTone);
    Prepare(dash);
}

void AimSound::OnActivate() {
    subscriptions += InputController::AimingStartEvent.Listen(this, &AimSound::InputControllerOnAimingStartEvent);
    subscriptions += InputController::AimingChangedEvent.Listen(this, &AimSound::InputControllerOnAimingChangedEvent);
    subscriptions += InputController::AimingEndEvent.Listen(this, &AimSound::InputControllerOnAimingEndEvent);
    if (auto* movement = GetComponent<PlayerMovementController>())
        subscriptions += movement->OnMovementStartEvent.Listen(this, &AimSound::MovementOnOnMovementStartEvent);
}

// The tone's clip is looped, so without this it would go on sounding after the component is
// switched off.
void AimSound::OnDeactivate() { StopTone(); }

void AimSound::InputControllerOnAimingStartEvent() {
    AudioSystem* audio = AudioSystem::Current();
    if (!audio || !aimTone) return;
    // Ends a tone still held from an earlier aim; otherwise its handle would be overwritten and
    // could no longer be stopped from here.
    StopTone();
    AudioSystem::PlayOptions o;
    o.position = GetTransform().Position();
    o.gain = toneVolume * toneVolumeMin;
    o.pitch = tonePitchMin;
    tone_ = audio->Play(*aimTone, o);
}

void AimSound::InputControllerOnAimingChangedEvent(AimingData data) {
    AudioSystem* audio = AudioSystem::Current();
    if (!audio || !tone_) return;
    // At half pull with the default values the pitch is 0.8 + 1.2 * 0.5 = 1.4 and the gain 0.6 *
    // 0.65 = 0.39.
    audio->SetPitch(tone_, Lerp(tonePitchMin, tonePitchMax, data.magnitude));
    audio->SetGain(tone_, toneVolume * Lerp(toneVolumeMin, 1, data.magnitude));
}

void AimSound::InputControllerOnAimingEndEvent(AimingData data) {
    StopTone();
    // A cancelled aim leaves no strength behind for a later dash sound to pick up.
    lastStrength_ = data.cancelled ? 0 : data.magnitude;
}

void AimSound::MovementOnOnMovementStartEvent() {
    AudioSystem* audio = AudioSystem::Current();
    if (!audio || !dash) return;
    AudioSystem::PlayOptions o;
    o.position = GetTransform().Position();
    // With the default values a strength of 0.5 gives gain 0.675 and pitch 1.025; a strength of 0
    // is still heard, at 0.35 and 0.85.
    o.gain = Lerp(dashVolumeMin, 1, lastStrength_);
    o.pitch = Lerp(dashPitchMin, dashPitchMax, lastStrength_);
    audio->Play(*dash, o);
}

void AimSound::StopTone() {
    if (AudioSystem* audio = AudioSystem::Current(); audio && tone_) audio->Stop(tone_);
    tone_ = {};
}

SB_REGISTER_COMPONENT(AimSound);

} // namespace sb
