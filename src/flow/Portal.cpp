#include "flow/Portal.h"

#include "effects/EffectsUtills.h"
#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/tween/Tween.h"
#include "player/Player.h"

namespace sb {

void Portal::Reflect(Fields& f) {
    f("showPortalDuration", showPortalDuration);
    f("collideEffect", collideEffect);
    f.Require(showPortalDuration >= 0, "showPortalDuration", "must not be negative");
}

void Portal::OnCreate() {
    Transform& t = GetTransform();
    targetScale_ = t.LocalScale();
    t.SetLocalScale(Vec3(0));
    EffectsUtills::TryDisable(collideEffect.Effect.Get());
    Ref<Transform> self(t);
    scaleIn_ = Tween::Vector(Vec3(0), targetScale_, showPortalDuration, [self](Vec3 s) {
        if (Transform* tr = self.Get()) tr->SetLocalScale(s);
    });
}

void Portal::OnDestroy() { Tween::Kill(scaleIn_); }

// Only a collider whose own entity is the player's root counts; a child collider of the player
// does not open the exit.
void Portal::OnTrigger(Collider& other) {
    if (!other.GetEntity().GetComponent<Player>()) return;
    EffectsUtills::Spawn(collideEffect);
    OnPlayerEntryToPortal.Raise();
}

SB_REGISTER_COMPONENT(Portal);

} // namespace sb
