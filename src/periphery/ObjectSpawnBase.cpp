/*
 * Records the target's state through whichever settings object the derived class supplies, and
 * writes it back on request.
 */
#include "periphery/ObjectSpawnBase.h"

#include "platform/Entity.h"
#include "platform/Reflect.h"

namespace sb {

void ObjectSpawnBase::Reflect(Fields& f) { f("targetObject", targetObject); }

void ObjectSpawnBase::ApplySettings(Entity& target) { SpawnSettings().Apply(target); }

void ObjectSpawnBase::OnEdited() {
    Entity* target = targetObject.Get();
    if (!target) return;
    SpawnSettings().Save(*target);
    // Emptied so that a later edit doesn't record again.
    targetObject = nullptr;
}

} // namespace sb
