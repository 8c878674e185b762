/*
 * Plays one clip when the entity activates, when its particle system plays or when code asks. Each
 * route ends in the two-argument Play, which hands the scaled gain and pitch to the audio system
 * and returns its voice handle. The position is read once per play, so a sound under way does not
 * follow a moving entity.
 */
#include "platform/audio/AudioSource.h"

#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/Transform.h"
#include "platform/TypeRegistry.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/physics/PhysicsTypes.h"

#include <algorithm>
#include <cmath>

namespace sb {

void AudioSource::Reflect(Fields& f) {
    f("clip", clip);
    f("playOnActivate", playOnActivate);
    f("withParticles", withParticles);
    f("volume", volume);
    f("pitch", pitch);
    f.RequireRef("clip", clip, "an audio source needs a clip (a SoundClip under data/sounds)");
    f.Require(volume >= 0 && volume <= 4, "volume", "must be from 0 to 4");
    f.Require(pitch >= 0.05f && pitch <= 8, "pitch", "must be from 0.05 to 8");
}

void AudioSource::OnCreate() {
    // The buffer is rendered with the scene or template, not at the first play.
    if (AudioSystem* audio = AudioSystem::Current(); audio && clip) audio->Prepare(*clip);
    // Decided once here: changing withParticles after creation has no effect, and a null pointer
    // means activation subscribes to nothing.
    particles_ = withParticles ? GetComponent<ParticleSystem>() : nullptr;
}

// A sound on an effect is first switched on in the middle of a fight.
void AudioSource::Prewarm() { subscriptions.Reserve(1); }

void AudioSource::OnActivate() {
    if (particles_) subscriptions += particles_->OnPlayEvent.Listen(this, &AudioSource::ParticlesOnOnPlayEvent);
    if (playOnActivate) Play();
}

void AudioSource::ParticlesOnOnPlayEvent() { Play(); }

AudioVoice AudioSource::Play() { return Play(1, 1); }

AudioVoice AudioSource::Play(float gain, float pitchFactor) {
    AudioSystem* audio = AudioSystem::Current();
    const SoundClip* c = clip.Get();
    // Without an audio system or a clip the caller gets an empty handle.
    if (!audio || !c) return {};
    AudioSystem::PlayOptions o;
    o.position = GetTransform().Position();
    // The caller's factors multiply the component's own values: volume 0.5 with gain 0.5 gives
    // 0.25.
    o.gain = volume * gain;
    o.pitch = pitch * pitchFactor;
    return audio->Play(*c, o);
}

SB_REGISTER_COMPONENT(AudioSource);

} // namespace sb
