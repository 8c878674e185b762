/*
 * Plays a clip at this entity's position when the tagged player comes within the radius, then
 * stays quiet until the next activation arms it again. Activation finds the player, and each
 * update measures the gap for as long as the armed flag is set.
 */
#include "presentation/FlyBySound.h"

#include "platform/Engine.h"
#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/Transform.h"
#include "platform/TypeRegistry.h"
#include "platform/audio/AudioSystem.h"

namespace sb {

void FlyBySound::OnCreate() {
    if (AudioSystem* audio = AudioSystem::Current(); audio && clip) audio->Prepare(*clip);
}

void FlyBySound::Reflect(Fields& f) {
    f("clip", clip);
    f("radius", radius);
    f.RequireRef("clip", clip, "a fly-by sound needs a clip (a SoundClip under data/sounds)");
    f.Require(radius > 0 && radius <= 100, "radius", "must be more than 0 and at most 100 m");
}


void FlyBySound::OnActivate() {
    armed_ = true;
    Entity* p = player_.Get();
    // The remembered player is kept across activations and looked up by tag again only when it is
    // gone or inactive.
    if (!p || !p->ActiveInHierarchy()) player_ = Ref<Entity>(Engine::Current().FindWithTag("Player"));
}

void FlyBySound::OnUpdate() {
    if (!armed_) return;
    Entity* p = player_.Get();
    AudioSystem* audio = AudioSystem::Current();
    if (!p || !audio || !clip) return;
    const Vec3 a = GetTransform().Position(), b = p->GetTransform().Position();
    const float dx = a.x - b.x, dz = a.z - b.z;
    // Compares squares, so no root is needed: at radius 1.5, offsets of 1 and 1 give 2 against
    // 2.25 and the clip plays.
    if (dx * dx + dz * dz > radius * radius) return;
    armed_ = false;
    AudioSystem::PlayOptions o;
    o.position = a;
    audio->Play(*clip, o);
}

SB_REGISTER_COMPONENT(FlyBySound);

} // namespace sb
