#pragma once
#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/audio/SoundClip.h"

namespace sb {

// Thuds of a body hitting something: louder the harder the hit, none below `minSpeed`. The
// clip's minInterval keeps a heap of falling bones from drumming.
class ContactSound : public Component {
public:
    std::string_view TypeName() const override { return "ContactSound"; }
    void Reflect(Fields& f) override;

    Ref<SoundClip> clip;
    float minSpeed = 2;  // m/s of the relative velocity
    float fullSpeed = 8; // at and above it the thud is at full volume
    float volume = 1;

    void OnCollision(const Collision& collision) override;

protected:
    void OnCreate() override;
};

} // namespace sb
