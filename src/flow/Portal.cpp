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

// The level hears the first entry; the exit is built before the battle and shown at its end.
void Portal::Prewarm() { OnPlayerEntryToPortal.Reserve(1); }

void Portal::OnCreate() {
    Transform& t = GetTransform();
    targetScale_ = t.LocalScale();
    t.SetLocalScale(Vec3(0));
    EffectsUtills::TryDisable(collideEffect.Effect.Get());
    Ref<Transform> self(t);
    Ref<Portal> portal(*this);
    scaleIn_ = Tween::Vector(Vec3(0), targetScale_, showPortalDuration, [self](Vec3 s) {
                   if (Transform* tr = self.Get()) tr->SetLocalScale(s);
               }).OnComplete([portal] {
        if (Portal* p = portal.Get()) p->ReseatTriggers();
    });
}

// The physics builds a trigger's shape when the collider joins the world, at the portal's scale
// then (zero: it has only begun to grow) and keeps it. Once grown, the triggers join afresh at
// the full scale, so what enters the drawn disc enters the exit; a player already standing in it
// is then a fresh entry.
void Portal::ReseatTriggers() {
    Entity& e = GetEntity();
    for (size_t i = 0; i < e.ComponentCount(); ++i)
        if (auto* c = dynamic_cast<Collider*>(&e.ComponentAt(i)); c && c->Enabled()) {
            c->SetEnabled(false);
            c->SetEnabled(true);
        }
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
