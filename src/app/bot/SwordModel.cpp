#include "app/bot/SwordModel.h"

#include "combat/CatanaWeapon.h"
#include "combat/Enemy.h"
#include "combat/EnemyMovementController.h"
#include "combat/EnemyTargetingController.h"
#include "platform/Transform.h"

namespace sb {

std::optional<SwordModel> SwordModel::From(const Enemy& enemy) {
    const EnemyTargetingController* targeting = enemy.GetTargetingController();
    const CatanaWeapon* blade = targeting ? dynamic_cast<const CatanaWeapon*>(targeting->Gun()) : nullptr;
    const Transform* model = enemy.modelTransform.Get();
    if (!blade || !model) return std::nullopt;
    SwordModel m;
    m.sight = enemy.Sight();
    m.eye = model->Position();
    m.rotation = model->Rotation();
    m.armedIn = blade->IsArmed() ? 0 : enemy.RearmIn();
    if (const EnemyMovementController* walk = enemy.GetMovementController()) m.speed = walk->speed;
    return m;
}

void SwordModel::Step(State& state, Vec3 player, float dt, float t, bool mayStrike) const {
    if (state.struck) return;
    const Vec3 offset = player - state.eye;
    const EnemySight::View view = sight.Look(state.rotation * math::Forward(), offset);
    if (!view.seen) return;
    // The swing's end is counted in the same frames' time: re-armed by the frame that reaches it.
    if (mayStrike && view.attacks && armedIn <= t) {
        state.struck = true;
        return;
    }
    state.rotation = sight.Turn(state.rotation, offset, dt);
    if (!view.walks || speed <= 0) return;
    const Vec3 facing = state.rotation * math::Forward();
    const Vec2 flat(facing.x, facing.z);
    const float length = glm::length(flat);
    if (length < 1e-4f) return;
    state.eye += Vec3(flat.x, 0, flat.y) * (speed * dt / length);
}

} // namespace sb
