/*
 * Predicts whether a blade-carrying enemy strikes the player during a dash or while the player
 * stands at its end. From takes a snapshot of the enemy, and each forecast then advances its own
 * State from Start, leaving the snapshot unchanged. Step must be called in time order, since each
 * frame builds on the position, rotation and walking decision of the one before. StrikesStand and
 * Strikes ask MayStrikeAt first, to avoid stepping where no blow is possible.
 */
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

void SwordModel::Step(State& state, Vec3 player, float dt, float t, bool mayStrike) const {
    if (state.struck) return;
    Walk(state, dt);
    const Vec3 offset = player - state.eye;
    const EnemySight::View view = sight.Look(state.rotation * math::Forward(), offset);
    // Set after Walk has run, so this look decides the next frame's steps; an enemy that loses
    // sight of the player also gets its new value before the return below.
    state.walking = view.walks;
    if (!view.seen) return;
    // The swing's end is counted in the same frames' time: re-armed by the frame that reaches it.
    if (mayStrike && view.attacks && armedIn <= t) {
        state.struck = true;
        return;
    }
    state.rotation = sight.Turn(state.rotation, offset, dt);
}

bool SwordModel::StrikesStand(std::span<const DashModel::Sample> dash, float feetY, float stand) const {
    if (dash.empty()) return false;
    const DashModel::Sample& last = dash.back();
    const Vec3 at(last.position.x, feetY, last.position.y);
    if (!MayStrikeAt(at, last.time + stand)) return false;
    State state = Start();
    float previous = 0;
    for (const DashModel::Sample& s : dash) {
        // Strikes are off here: struck would freeze the state before the stand is reached.
        Step(state, Vec3(s.position.x, feetY, s.position.y), s.time - previous, s.time, false);
        previous = s.time;
    }
    for (float t = 0.05f; t <= stand && !state.struck; t += 0.05f) {
        Step(state, at, last.time + t - previous, last.time + t);
        previous = last.time + t;
    }
    return state.struck;
}

SwordModel::Blow SwordModel::Strikes(std::span<const DashModel::Sample> dash, size_t felled, float feetY,
                                     float stand) const {
    if (dash.empty()) return Blow::None;
    const DashModel::Sample& last = dash.back();
    const Vec3 at(last.position.x, feetY, last.position.y);
    // Samples from the felling one onwards are left out: with felled at 3 of 8, only samples 0 to
    // 2 can bring a blow.
    const size_t way = std::min(felled, dash.size());
    // It is stepped up to its last chance to strike and no further: where no moment lets it
    // strike, not at all.
    const bool atStand = felled >= dash.size() && MayStrikeAt(at, last.time + stand);
    size_t chances = atStand ? way : 0;
    // Searches backwards for the last sample that allows a strike. If that is index 2, chances
    // becomes 3 and samples 0 to 2 are stepped. Testing before the decrement ends the unsigned
    // index at zero.
    for (size_t i = way; chances == 0 && i-- > 0;)
        if (MayStrikeAt(Vec3(dash[i].position.x, feetY, dash[i].position.y), dash[i].time)) chances = i + 1;
    if (chances == 0 && !atStand) return Blow::None;
    State state = Start();
    float previous = 0;
    for (size_t i = 0; i < chances; ++i) {
        const DashModel::Sample& s = dash[i];
        Step(state, Vec3(s.position.x, feetY, s.position.y), s.time - previous, s.time);
        previous = s.time;
        if (state.struck) return Blow::OnTheWay;
    }
    if (!atStand) return Blow::None;
    // The whole dash has been stepped by now, so previous equals the last sample's time and the
    // first step here lasts 0.05.
    for (float t = 0.05f; t <= stand && !state.struck; t += 0.05f) {
        Step(state, at, last.time + t - previous, last.time + t);
        previous = last.time + t;
    }
    return state.struck ? Blow::AtTheStand : Blow::None;
}

} // namespace sb
