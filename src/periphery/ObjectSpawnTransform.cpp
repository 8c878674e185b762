/*
 * Adds the recorded placement to the base's fields, so it is saved with the component.
 */
#include "periphery/ObjectSpawnTransform.h"

#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"

namespace sb {

SB_REGISTER_COMPONENT(ObjectSpawnTransform);

void ObjectSpawnTransform::Reflect(Fields& f) {
    ObjectSpawnBase::Reflect(f);
    f("spawnSettings", spawnSettings);
}

} // namespace sb
