#include "combat/Bomb.h"

#include "actor/HealthComponent.h"
#include "core/NeededRef.h"
#include "core/LayerNames.h"
#include "core/LayerUtills.h"
#include "effects/EffectsUtills.h"
#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "platform/physics/PhysicsTypes.h"

namespace sb {

SB_REGISTER_COMPONENT(Bomb);

void Bomb::Reflect(Fields& f) {
    BlowObject::Reflect(f);
    f("info", info);
    f("healthComponent", healthComponent);
    f.RequireRef("healthComponent", healthComponent, "is required: the bomb goes off when its health dies");
}

void Bomb::OnActivate() {
    exploded_ = false;
    // The blast effect is authored in place and would otherwise start with the level.
    EffectsUtills::TryDisable(blowupEffect.Effect.Get());
    if (HealthComponent* health = Needed(healthComponent, *this, "healthComponent"))
        subscriptions += health->OnDeathEvent().Listen(this, &Bomb::HealthComponentOnOnDeathEvent);
}

void Bomb::HealthComponentOnOnDeathEvent(DamageInfo) { BlowUp(); }

void Bomb::OnCollision(const Collision& collision) {
    if (!collision.entity) return;
    const int layer = collision.entity->Layer();
    if (layer == LayerUtills::GetLayer(LayerNames::DamageObstacleLayerName) ||
        layer == LayerUtills::GetLayer(LayerNames::ObstacleLayerName))
        BlowUp();
}

// Once per activation. A bomb set off by a contact is still alive and stands inside its own
// blast: the death that blast deals it would set it off a second time, hurting everyone twice.
void Bomb::BlowUp() {
    if (exploded_) return;
    exploded_ = true;
    BlowObject::BlowUp(info);
    GetEntity().SetActive(false);
}

} // namespace sb
