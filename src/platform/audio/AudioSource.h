#pragma once
#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/audio/AudioSystem.h"

namespace sb {

class ParticleSystem;

// A sound that a template says when to play: on the entity's activation (a shot fired from the
// pool, a portal opening, a banner shown), with every play of the particle system on its entity
// (a hit, a blast, a rebound: spawning the effect plays its sound), or when code calls Play.
// World sounds play where the entity stands.
class AudioSource : public Component {
public:
    std::string_view TypeName() const override { return "AudioSource"; }
    void Reflect(Fields& f) override;

    Ref<SoundClip> clip;
    bool playOnActivate = false;
    bool withParticles = false; // plays with each Play of the ParticleSystem on this entity
    float volume = 1;
    float pitch = 1;

    AudioVoice Play();
    AudioVoice Play(float gain, float pitchFactor);

protected:
    void Prewarm() override;
    void OnCreate() override;
    void OnActivate() override;

private:
    void ParticlesOnOnPlayEvent();
    ParticleSystem* particles_ = nullptr;
};

} // namespace sb
