#pragma once
#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Ref.h"

namespace sb {

class CollisionManager;
class Entity;

// The listener a CollisionManager puts on each muscle body of its puppet. It passes the body's
// contacts on to the manager, leaving out the puppet touching itself.
class CheckCollision : public Component {
public:
    CheckCollision();

    // Both start with a callback that does nothing, so raising them never has to ask.
    Event<const Collision&> BodyCollisionEvent;
    Event<Collider&> BodyTriggerEvent;
    // Set by the manager that added this listener, right after adding it.
    Ref<CollisionManager> collisionManager;

    bool IsActive() const { return isActive; }
    // For good: nothing turns a listener back on.
    void Deactivate() { isActive = false; }

    void OnCollision(const Collision& collision) override;
    void OnTrigger(Collider& other) override;

private:
    bool isActive = true;
};

} // namespace sb
