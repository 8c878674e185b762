#pragma once
#include "app/bot/DashModel.h"
#include "app/bot/EnemyEye.h"

#include <optional>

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
    // With a `margin` the blade counts as striking that much beyond its attack range: the bot's
    // caution, not the game's rule.
    void Step(State& state, Vec3 player, float dt, float t, float margin = 0) const;
    // Whether it may come within `reach` of the player standing at `player` by `t`: a bound, the
    // walk counted at full speed from now, one physics step more for the time the engine carries.
    bool MayComeWithin(Vec3 player, float t, float reach) const {
        return math::Magnitude(player - eye) <= reach + speed * (t + physicsStep);
    }
    // The worst a blade does to a dash the bot foresees.
    enum class Blow { None, AtTheStand, OnTheWay };

private:
    // The physics steps that fall in a frame of `dt`, walking as the last frame decided.
    void Walk(State& state, float dt) const;
};

} // namespace sb
