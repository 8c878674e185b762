#include "app/bot/GunModel.h"

#include "combat/BulletBase.h"
#include "combat/Enemy.h"
#include "combat/EnemyTargetingController.h"
#include "combat/GunBase.h"
#include "platform/Entity.h"
#include "platform/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"

namespace sb {

std::optional<GunModel> GunModel::From(const Enemy& enemy) {
    const EnemyTargetingController* targeting = enemy.GetTargetingController();
    const GunBase* gun = targeting ? dynamic_cast<const GunBase*>(targeting->Gun()) : nullptr;
    if (!gun || gun->spawnBulletPositions.empty()) return std::nullopt;
    const BulletBase* bullet = gun->bulletTemplate.Get();
    const Transform* muzzle = gun->spawnBulletPositions.front().Get();
    GunModel m;
    if (!bullet || !m.ReadEye(enemy)) return std::nullopt;
    m.cooldown = gun->CurrentCooldown();
    if (muzzle) m.muzzle = glm::inverse(m.rotation) * (muzzle->Position() - m.eye);
    m.speed = bullet->speed;
    if (const SphereCollider* s = bullet->GetEntity().GetComponent<SphereCollider>()) m.radius = s->radius;
    m.stops = bullet->destroyingLayers.value;
    return m;
}

void GunModel::Step(State& state, Vec3 player, float dt, float t) const {
    if (state.fired) return;
    // The enemy asks before its gun's pause runs down in the frame (its update comes first).
    const bool ready = GunBase::IsReady(state.cooldown);
    state.cooldown = GunBase::CooledDown(state.cooldown, dt);
    const Vec3 offset = player - eye;
    const Vec3 facing = state.rotation * math::Forward();
    const EnemySight::View view = sight.Look(facing, offset);
    if (!view.seen) return;
    const Vec2 flat(facing.x, facing.z);
    const float length = glm::length(flat);
    // A shot straight up or down never crosses the ground: the model counts it as none.
    if (view.attacks && ready && length >= 1e-4f) {
        // Counted from the end of the frame that fired it: a bullet new to the pool first moves in
        // the next frame (one the pool hands out again may already move in this one).
        state = {state.rotation, state.cooldown, true, eye + state.rotation * muzzle, flat / length, t};
        return;
    }
    state.rotation = sight.Turn(state.rotation, offset, dt);
}

Vec2 GunModel::ShotAt(const State& state, float t) const {
    return Vec2(state.from.x, state.from.z) + state.direction * (speed * (t - state.at));
}

bool GunModel::ShotReaches(const State& state, Vec2 to) const {
    const Vec2 d = to - Vec2(state.from.x, state.from.z);
    const float len = glm::length(d);
    if (len < 1e-4f) return true;
    return Physics::RaycastAll(state.from, Vec3(d.x / len, 0, d.y / len), len, stops, TriggerInteraction::Ignore).empty();
}

} // namespace sb
