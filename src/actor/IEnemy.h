#pragma once
#include "platform/Event.h"

namespace sb {

class IDamagedObject;
class Transform;

// An enemy as the level, the game screen and the off-screen markers see it.
class IEnemy {
public:
    virtual ~IEnemy() = default;

    // Whether the enemy's health is still alive.
    virtual bool IsAlive() const = 0;
    // The enemy's own transform.
    virtual sb::Transform& Transform() const = 0;
    // Raised with the enemy that died.
    virtual Event<IEnemy*>& DeathEvent() = 0;
    // The enemy's health; the level subscribes to its death to count kills.
    virtual IDamagedObject& DamagedObject() = 0;
    // Drops the enemy's subscriptions and destroys the bullets it has fired.
    virtual void Dispose() = 0;
};

} // namespace sb
