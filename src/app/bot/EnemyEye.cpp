/*
 * Copies an enemy's sight and its model's pose; without a model nothing is written, so old values
 * stay.
 */
#include "app/bot/EnemyEye.h"

#include "combat/Enemy.h"
#include "platform/Transform.h"

namespace sb {

bool EnemyEye::ReadEye(const Enemy& of) {
    const Transform* model = of.modelTransform.Get();
    if (!model) return false;
    sight = of.Sight();
    eye = model->Position();
    rotation = model->Rotation();
    return true;
}

} // namespace sb
