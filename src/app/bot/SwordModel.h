#pragma once
#include "app/bot/DashModel.h"
#include "app/bot/EnemyEye.h"

#include <optional>
#include <span>

namespace sb {

// What the bot expects of one swordsman while a dash goes by. The rules are the game's own: the
// enemy's sight (`EnemySight`: the cone, the attack range that is the blade's only reach test,
// the turn), and the blade's latch (`CatanaWeapon::IsArmed`, re-armed as `Enemy::RearmIn` runs
// out), called in the order a frame calls them: the enemy looks, strikes when it attacks with the
// blade armed, turns, and lets the body walk in the next physics steps when it may. The walk is
// the game's own too (`EnemyWalk`, one physics step at a time from the body's present velocity);
// the model stands in only for the body, which it moves by each step's velocity on flat ground.
struct SwordModel : EnemyEye {
    float armedIn = 0;         // game seconds from now until the blade can strike
    float speed = 0;           // walking speed; 0 without a movement controller
    float acceleration = 0;    // the walk's, per its tuning step
    float timeScale = 1;       // the time as it runs now
    float physicsStep = 0.02f; // game seconds of a physics step
    double accumulator = 0;    // physics time carried into the next frame now
    bool walking = false;      // whether the body walks in the coming physics steps
    Vec3 velocity{0};          // the body's, now

    // The blade of a living enemy that carries one, read now.
    static std::optional<SwordModel> From(const Enemy& enemy);

    struct State {
        Vec3 eye{0};
        Quat rotation{1, 0, 0, 0};
        Vec3 velocity{0};
        double carried = 0;
        bool walking = false;
        bool struck = false;
    };
    State Start() const { return {eye, rotation, velocity, accumulator, walking}; }
    // One frame of `dt` game seconds that ends `t` seconds from now, with the player at `player`
    // (its transform's position, as the enemy reads it). Once it has struck the state stays.
    // Without `mayStrike` the frame only turns and walks: the bot leaves what happens while the
    // player dashes past to the player's own strike, and a blade kept armed there only strikes
    // later, so the bot errs towards keeping away.
    void Step(State& state, Vec3 player, float dt, float t, bool mayStrike = true) const;
    // Whether it may strike by `t` with the player standing at `player`: the blade armed by then,
    // and the player within the attack range once a walk at full speed there is counted.
    bool MayStrikeAt(Vec3 player, float t) const {
        return armedIn <= t && math::Magnitude(player - eye) <= sight.attackRange + speed * t;
    }
    // Whether it strikes the player standing at the end of `dash` (its samples, at height `feetY`)
    // within `stand` game seconds after it, stepped as the bot steps its stand. It is stepped along
    // the dash first, so it has turned and walked by the end as the game would.
    bool StrikesStand(std::span<const DashModel::Sample> dash, float feetY, float stand) const;
    // Whether it strikes the player on the way along `dash` (at height `feetY`) before the sample
    // `felled` at which the player's strike fells it, or, when the dash does not fell it
    // (`felled` past the last sample), standing at the end within `stand` game seconds. A blade
    // met on the way strikes as it would at a stand: the player's strike only counts where the
    // rays reach it first, and one that passes it by leaves the blade to decide.
    enum class Blow { None, AtTheStand, OnTheWay };
    Blow Strikes(std::span<const DashModel::Sample> dash, size_t felled, float feetY, float stand) const;

private:
    // The physics steps that fall in a frame of `dt`, walking as the last frame decided.
    void Walk(State& state, float dt) const;
};

} // namespace sb
