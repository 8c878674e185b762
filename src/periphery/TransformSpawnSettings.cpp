/*
 * Save copies an entity's position and rotation into the record and Apply writes them to an
 * entity. Scale is not part of the record, so Apply does not set it.
 */
#include "periphery/TransformSpawnSettings.h"

#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/Transform.h"

namespace sb {

void TransformSpawnSettings::Apply(Entity& obj) const {
    Transform& t = obj.GetTransform();
    t.SetPosition(position);
    t.SetRotation(rotation);
}

void TransformSpawnSettings::Save(const Entity& obj) {
    const Transform& t = obj.GetTransform();
    position = t.Position();
    rotation = t.Rotation();
}

void TransformSpawnSettings::Reflect(Fields& f) {
    f("position", position);
    f("rotation", rotation);
}

} // namespace sb
