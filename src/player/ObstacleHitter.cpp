/*
 * Filters collisions down to moving bodies on one layer, then trades damage both ways: the
 * character's health is hurt first, then its targeting strikes the obstacle.
 */
#include "player/ObstacleHitter.h"

#include "actor/HealthComponent.h"
#include "actor/TargetingBase.h"
#include "core/LayerNames.h"
#include "core/NeededRef.h"
#include "platform/Engine.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/RigidBody.h"

namespace sb {

void ObstacleHitter::Reflect(Fields& f) {
    f("healthComponent", healthComponent);
    f("targetingBase", targetingBase);
    f.RequireRef("healthComponent", healthComponent, "is required: the health a damaging obstacle hurts");
    f.RequireRef("targetingBase", targetingBase, "is required: the strike that damages the obstacle back");
}

void ObstacleHitter::OnCollision(const Collision& collision) {
    // With a body, the layer and the strike use the body's entity, not the entity of the
    // collision.
    Entity& other = collision.body ? collision.body->GetEntity() : *collision.entity;
    if (other.Layer() != Engine::Current().GetProject().NameToLayer(LayerNames::DamageObstacleLayerName)) return;
    // Only a body has a speed to test, so an obstacle on the layer without one hurts at every
    // collision.
    if (collision.body && math::Approximately(collision.body->Speed(), 0)) return;
    if (HealthComponent* h = Needed(healthComponent, *this, "healthComponent")) h->Damage(DamageInfo{1, 0, other.GetTransform().Forward()});
    if (TargetingBase* t = Needed(targetingBase, *this, "targetingBase")) t->TryDamage(other);
}

SB_REGISTER_COMPONENT(ObstacleHitter);

} // namespace sb
