#include "combat/CheckCollision.h"

#include "combat/CollisionManager.h"
#include "core/LayerNames.h"
#include "platform/Engine.h"
#include "platform/TypeRegistry.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/RigidBody.h"

namespace sb {

SB_REGISTER_COMPONENT(CheckCollision);

CheckCollision::CheckCollision() {
    BodyCollisionEvent.Subscribe([](const Collision&) {});
    BodyTriggerEvent.Subscribe([](Collider&) {});
}

void CheckCollision::OnCollision(const Collision& collision) {
    if (!isActive) return;
    // The listeners sit on the muscles' body entities, so a body stands for its colliders (a
    // muscle may be shaped by colliders on child entities).
    const Entity* other = collision.body ? &collision.body->GetEntity() : collision.entity;
    if (other && other->Layer() == Engine::Current().GetProject().NameToLayer(LayerNames::RagdollLayerName)) {
        const CollisionManager* manager = collisionManager.Get();
        if (manager && manager->isContainsCheckCollision(*other)) return; // the puppet touching itself
    }
    BodyCollisionEvent.Raise(collision);
}

void CheckCollision::OnTrigger(Collider& other) {
    if (!isActive) return;
    BodyTriggerEvent.Raise(other);
}

} // namespace sb
