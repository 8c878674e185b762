#include "presentation/JuiceCue.h"

#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "platform/particles/ParticleSystem.h"
#include "presentation/CameraShake.h"
#include "presentation/HitStop.h"

namespace sb {

void JuiceCue::Reflect(Fields& f) {
    f("shake", shake);
    f("shakeTime", shakeTime);
    f("hitStopFrames", hitStopFrames);
    f.Require(shake >= 0 && shake <= 2, "shake", "must be from 0 to 2 world units");
    f.Require(shakeTime >= 0 && shakeTime <= 2, "shakeTime", "must be from 0 to 2 seconds");
    // More than a fifth of a second reads as a stall, not a hit.
    f.Require(hitStopFrames >= 0 && hitStopFrames <= 12, "hitStopFrames", "must be from 0 to 12 frames");
}

// Effects are switched on first in the middle of a fight: the subscription set gets its room
// with the level (the system's play event makes its own).
void JuiceCue::Prewarm() { subscriptions.Reserve(1); }

void JuiceCue::OnCreate() { particles_ = GetComponent<ParticleSystem>(); }

void JuiceCue::OnActivate() {
    // Without a particle system nothing is subscribed, and only a direct call to Fire has an
    // effect.
    if (particles_) subscriptions += particles_->OnPlayEvent.Listen(this, &JuiceCue::ParticlesOnPlay);
}

void JuiceCue::Fire() const {
    CameraShake::Kick(shake, shakeTime);
    HitStop::Request(hitStopFrames);
}

SB_REGISTER_COMPONENT(JuiceCue);

} // namespace sb
