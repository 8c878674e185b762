#include "app/bot/SwordModel.h"

#include "combat/CatanaWeapon.h"
#include "combat/Enemy.h"
#include "combat/EnemyMovementController.h"
#include "combat/EnemyTargetingController.h"

namespace sb {

std::optional<SwordModel> SwordModel::From(const Enemy& enemy) {
    const EnemyTargetingController* targeting = enemy.GetTargetingController();
    const CatanaWeapon* blade = targeting ? dynamic_cast<const CatanaWeapon*>(targeting->Gun()) : nullptr;
    SwordModel m;
    if (!blade || !m.ReadEye(enemy)) return std::nullopt;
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

bool SwordModel::StrikesStand(std::span<const DashModel::Sample> dash, float feetY, float stand) const {
    if (dash.empty()) return false;
    const DashModel::Sample& last = dash.back();
    const Vec3 at(last.position.x, feetY, last.position.y);
    if (!MayStrikeAt(at, last.time + stand)) return false;
    State state = Start();
    float previous = 0;
    for (const DashModel::Sample& s : dash) {
        Step(state, Vec3(s.position.x, feetY, s.position.y), s.time - previous, s.time, false);
        previous = s.time;
    }
    for (float t = 0.05f; t <= stand && !state.struck; t += 0.05f) {
        Step(state, at, last.time + t - previous, last.time + t);
        previous = last.time + t;
    }
    return state.struck;
}

} // namespace sb
