/*
 * Turns collision events into one-shot plays, with the gain taken from the relative speed.
 * OnCreate has the clip's buffer rendered ahead, so the first hit does not wait for synthesis.
 */
#include "platform/audio/ContactSound.h"

#include "platform/Reflect.h"
#include "platform/Transform.h"
#include "platform/TypeRegistry.h"
#include "platform/audio/AudioSystem.h"
#include "platform/physics/PhysicsTypes.h"

#include <algorithm>

namespace sb {

void ContactSound::Reflect(Fields& f) {
    f("clip", clip);
    f("minSpeed", minSpeed);
    f("fullSpeed", fullSpeed);
    f("volume", volume);
    f.RequireRef("clip", clip, "a contact sound needs a clip (a SoundClip under data/sounds)");
    f.Require(minSpeed >= 0, "minSpeed", "must not be negative");
    f.Require(fullSpeed > minSpeed, "fullSpeed", "must be more than minSpeed");
    f.Require(volume >= 0 && volume <= 4, "volume", "must be from 0 to 4");
}

void ContactSound::OnCreate() {
    if (AudioSystem* audio = AudioSystem::Current(); audio && clip) audio->Prepare(*clip);
}

void ContactSound::OnCollision(const Collision& collision) {
    AudioSystem* audio = AudioSystem::Current();
    const SoundClip* c = clip.Get();
    if (!audio || !c) return;
    const float speed = glm::length(collision.relativeVelocity);
    // Negated so that a NaN speed is dropped too.
    if (!(speed >= minSpeed)) return;
    // At the default 2 and 8 m/s, a hit at 5 gives 0.5; one at 2 would give 0 and is lifted to
    // 0.25. Reflect's fullSpeed > minSpeed rule keeps the divisor positive.
    const float loud = std::clamp((speed - minSpeed) / (fullSpeed - minSpeed), 0.25f, 1.0f);
    AudioSystem::PlayOptions o;
    o.position = collision.contactCount > 0 ? collision.contacts[0].point : GetTransform().Position();
    o.gain = volume * loud;
    audio->Play(*c, o);
}

SB_REGISTER_COMPONENT(ContactSound);

} // namespace sb
