#pragma once
#include "actor/DamageInfo.h"
#include "platform/Event.h"

namespace sb {

class Transform;

// Anything that can be hurt. Attackers find it on what they touched (the entity or a parent) and
// hand it a hit; the level listens to its death to count kills.
class IDamagedObject {
public:
    virtual ~IDamagedObject() = default;

    // Raised once, when the object dies, with the record of the fatal hit.
    virtual Event<DamageInfo>& OnDeathEvent() = 0;
    // The transform that stands for the hurt object: attackers compare it with their own so they
    // never hurt themselves, and explosions measure their fall-off from its position.
    virtual Transform& Owner() const = 0;
    // One hit.
    virtual void Damage(DamageInfo info) = 0;
};

} // namespace sb
