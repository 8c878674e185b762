/*
 * Puts a listener on each muscle body of the puppet at start and raises whatever the listeners
 * report as its own two events. The listeners filter before reporting: on a ragdoll-layer contact
 * they ask back through isContainsCheckCollision whether the other body belongs to the same
 * puppet. The list of added listeners serves both that question and switching them off.
 */
#include "combat/CollisionManager.h"

#include "combat/CheckCollision.h"
#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "platform/physics/RigidBody.h"
#include "platform/ragdoll/Puppet.h"

namespace sb {

SB_REGISTER_COMPONENT(CollisionManager);

CollisionManager::CollisionManager() {
    CollisionEvent.Subscribe([](const Collision&) {});
    TriggerEvent.Subscribe([](Collider&) {});
}

void CollisionManager::Reflect(Fields& f) { f("puppet", puppet); }

// Muscles without a body are skipped. With no puppet the list stays empty and no listener is
// added.
void CollisionManager::OnStart() {
    std::vector<Entity*> objects;
    if (Puppet* p = puppet.Get()) {
        objects.reserve(p->muscles.size());
        for (const Muscle& m : p->muscles) {
            RigidBody* body = m.body.Get();
            if (!body) continue;
            objects.push_back(&body->GetEntity());
            body->GetEntity().SetTag("Player");
        }
    }
    AddCheckCollisionToObjects(objects);
}

void CollisionManager::OnDestroy() {
    // The listeners' events call back into this manager; a listener that outlives it (a muscle
    // moved elsewhere) must not call into a freed one.
    listening_.Clear();
}

void CollisionManager::AddCheckCollisionToObjects(const std::vector<Entity*>& objects) {
    for (Entity* obj : objects) {
        if (!obj) continue;
        auto& listener = obj->AddComponent<CheckCollision>();
        listening_ += listener.BodyCollisionEvent.Listen(this, &CollisionManager::CheckCollisionOnBodyCollision);
        listening_ += listener.BodyTriggerEvent.Listen(this, &CollisionManager::CheckCollisionOnBodyTrigger);
        checkCollisionComponents.emplace_back(listener);
        // The listener asks its manager about self-contact through this handle; while it is empty,
        // the puppet touching itself would be reported like any other collision.
        listener.collisionManager = Ref<CollisionManager>(this);
    }
}

bool CollisionManager::isContainsCheckCollision(const Entity& obj) const {
    for (const Ref<CheckCollision>& ref : checkCollisionComponents) {
        // Matches by entity identity, so the caller must pass the entity carrying the listener,
        // not a child holding a collider. Listeners already gone are passed over.
        if (const CheckCollision* listener = ref.Get(); listener && &listener->GetEntity() == &obj) return true;
    }
    return false;
}

// The listeners stay in the list and subscribed, so they still count as part of the puppet. One
// added after this call starts active.
void CollisionManager::DeactivateCollision() {
    for (const Ref<CheckCollision>& ref : checkCollisionComponents) {
        if (CheckCollision* listener = ref.Get()) listener->Deactivate();
    }
}

void CollisionManager::CheckCollisionOnBodyCollision(const Collision& collision) { CollisionEvent.Raise(collision); }

void CollisionManager::CheckCollisionOnBodyTrigger(Collider& other) { TriggerEvent.Raise(other); }

} // namespace sb
