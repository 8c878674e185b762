#include "app/bot/GunModel.h"

#include "combat/BulletBase.h"
#include "combat/Enemy.h"
#include "combat/EnemyTargetingController.h"
#include "combat/GunBase.h"
#include "platform/Entity.h"
#include "platform/Transform.h"
#include "platform/physics/Collider.h"

namespace sb {

std::optional<GunModel> GunModel::From(const Enemy& enemy) {
    const EnemyTargetingController* targeting = enemy.GetTargetingController();
    const GunBase* gun = targeting ? dynamic_cast<const GunBase*>(targeting->Gun()) : nullptr;
    const Transform* model = enemy.modelTransform.Get();
    if (!gun || !model || gun->spawnBulletPositions.empty()) return std::nullopt;
    const BulletBase* bullet = gun->bulletTemplate.Get();
    const Transform* muzzle = gun->spawnBulletPositions.front().Get();
    if (!bullet) return std::nullopt;
    GunModel m;
    m.sight = enemy.Sight();
    m.eye = model->Position();
    m.rotation = model->Rotation();
    m.cooldown = gun->CurrentCooldown();
    if (muzzle) m.muzzle = glm::inverse(m.rotation) * (muzzle->Position() - m.eye);
    m.speed = bullet->speed;
    if (const SphereCollider* s = bullet->GetEntity().GetComponent<SphereCollider>()) m.radius = s->radius;
    m.stops = bullet->destroyingLayers.value;
    return m;
}

void GunModel::Step(State& state, Vec3 player, float dt, float t) const {
    if (state.fired) return;
    state.cooldown = GunBase::CooledDown(state.cooldown, dt);
    const Vec3 offset = player - eye;
    const EnemySight::View view = sight.Look(state.rotation * math::Forward(), offset);
    if (!view.seen) return;
    if (view.attacks && GunBase::IsReady(state.cooldown)) {
        const Vec3 facing = state.rotation * math::Forward();
        const Vec2 flat(facing.x, facing.z);
        const float length = glm::length(flat);
        if (length < 1e-4f) return; // straight up or down: the shot never crosses the ground
        state = {state.rotation, state.cooldown, true, eye + state.rotation * muzzle, flat / length, t};
        return;
    }
    state.rotation = sight.Turn(state.rotation, offset, dt);
}

Vec2 GunModel::ShotAt(const State& state, float t) const {
    return Vec2(state.from.x, state.from.z) + state.direction * (speed * (t - state.at));
}

} // namespace sb
