#pragma once
#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Ref.h"

#include <vector>

namespace sb {

class CheckCollision;
class Entity;
class Puppet;

// Relays the contacts of every muscle body of a puppet as two events of its own, leaving out the
// puppet's collisions with itself. It also tags every muscle body "Player".
class CollisionManager : public Component {
public:
    CollisionManager();

    Ref<Puppet> puppet;
    // The listeners this manager added, in the order added; only grows.
    std::vector<Ref<CheckCollision>> checkCollisionComponents;
    // Both start with a callback that does nothing, so raising them never has to ask.
    Event<const Collision&> CollisionEvent;
    Event<Collider&> TriggerEvent;

    void Reflect(Fields& f) override;

    void AddCheckCollisionToObjects(const std::vector<Entity*>& objects);
    bool isContainsCheckCollision(const Entity& obj) const;
    void DeactivateCollision();

protected:
    void OnStart() override;
    void OnDestroy() override;

private:
    void CheckCollisionOnBodyCollision(const Collision& collision);
    void CheckCollisionOnBodyTrigger(Collider& other);

    // The added listeners' events, heard from the start until this manager is destroyed.
    Subscriptions listening_;
};

} // namespace sb
