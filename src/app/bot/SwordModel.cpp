#include "app/bot/SwordModel.h"

#include "combat/CatanaWeapon.h"
#include "combat/Enemy.h"
#include "combat/EnemyMovementController.h"
#include "combat/EnemyTargetingController.h"
#include "combat/EnemyWalk.h"
#include "platform/Engine.h"
#include "platform/Time.h"

#include <algorithm>

namespace sb {

std::optional<SwordModel> SwordModel::From(const Enemy& enemy) {
    const EnemyTargetingController* targeting = enemy.GetTargetingController();
    const CatanaWeapon* blade = targeting ? dynamic_cast<const CatanaWeapon*>(targeting->Gun()) : nullptr;
    SwordModel m;
    if (!blade || !m.ReadEye(enemy)) return std::nullopt;
    m.armedIn = blade->IsArmed() ? 0 : enemy.RearmIn();
    if (const EnemyMovementController* walk = enemy.GetMovementController()) {
        m.speed = walk->speed;
        m.acceleration = walk->acceleration;
        m.velocity = walk->BodyVelocity();
    }
    m.walking = enemy.CanMove();
    m.timeScale = Time::TimeScale();
    m.physicsStep = Time::PhysicsStep();
    m.accumulator = Engine::Current().TimeData().physicsAccumulator;
    return m;
}

void SwordModel::Walk(State& state, float dt) const {
    if (physicsStep <= 0) return;
    state.carried += dt;
    // The engine's own test: rounding in the sum must not drop a step that is due.
    while (state.carried + 1e-9 >= physicsStep) {
        // Taken off before the standing case continues, or the loop would never end. With 0.015
        // carried, a frame of 0.05 and steps of 0.02, three steps run and 0.005 is left for the
        // next frame.
        state.carried -= physicsStep;
        if (!state.walking || speed <= 0) {
            state.velocity = Vec3(0); // a standing enemy's body is held still
            continue;
        }
        state.velocity = EnemyWalk::StepVelocity(state.rotation * math::Forward(), speed, acceleration, timeScale, state.velocity);
        state.eye += Vec3(state.velocity.x, 0, state.velocity.z) * physicsStep;
        state.velocity.y = 0; // the ground holds the body
    }
}

void SwordModel::Step(State& state, Vec3 player, float dt, float t, float margin) const {
    if (state.struck) return;
    Walk(state, dt);
    const Vec3 offset = player - state.eye;
    const EnemySight::View view = sight.Look(state.rotation * math::Forward(), offset);
    state.walking = view.walks;
    if (!view.seen) return;
    // The swing's end is counted in the same frames' time: re-armed by the frame that reaches it.
    const bool attacks = view.attacks || (margin > 0 && math::Magnitude(offset) <= sight.attackRange + margin);
    if (attacks && armedIn <= t) {
        state.struck = true;
        return;
    }
    state.rotation = sight.Turn(state.rotation, offset, dt);
}

} // namespace sb
