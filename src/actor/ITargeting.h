#pragma once

namespace sb {

class Entity;

class ITargeting {
public:
    virtual ~ITargeting() = default;
    // Strike the damageable object the given entity belongs to.
    virtual void TryDamage(Entity& entity) = 0;
};

} // namespace sb
