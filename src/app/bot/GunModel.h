#pragma once
#include "app/bot/EnemyEye.h"

#include <cstdint>
#include <optional>

namespace sb {

// What the bot expects of one enemy's gun while a dash goes by. The rules are the game's own:
// the enemy's sight (`EnemySight`: the cone, the ranges, the turn) and the gun's pause
// (`GunBase::CooledDown`, `GunBase::IsReady`), called in the order a frame calls them: the enemy
// looks, fires when it attacks with the gun ready, and turns; then the gun's pause runs down. The model
// stands in only for the rest: the enemy stays where it stands, and the shot leaves the first
// muzzle along the facing, flat, at the bullet's speed.
struct GunModel : EnemyEye {
    float cooldown = 0;     // the gun's pause, now
    Vec3 muzzle{0};         // the first muzzle, in the model's own axes
    float speed = 0, radius = 0.2f; // the bullet's
    uint32_t stops = 0;     // the layers that end the bullet's flight

    // The gun of a living enemy that has one with a muzzle and a bullet, read now.
    static std::optional<GunModel> From(const Enemy& enemy);

    struct State {
        Quat rotation{1, 0, 0, 0};
        float cooldown = 0;
        bool fired = false;
        Vec3 from{0};         // where the shot left
        Vec2 direction{0, 1}; // flat, unit
        float at = 0;         // game seconds from now when it left (the end of its frame)
    };
    State Start() const { return {rotation, cooldown}; }
    // Whether a shot may leave `t` seconds from now with the player at `player`: the pause may
    // have ended by then (a hundredth of a second to spare covers the rounding of the steps' sum)
    // and the player is within the attack range, measured as the sight measures it. Where no
    // moment of a dash passes, no step fires and the model need not be stepped at all: its facing
    // only matters for a shot.
    bool MayFireAt(Vec3 player, float t) const {
        return cooldown <= t + 0.01f && math::Magnitude(player - eye) <= sight.attackRange;
    }
    // One frame of `dt` game seconds that ends `t` seconds from now, with the player at `player`
    // (its transform's position, as the enemy reads it). Nothing changes once the shot has left:
    // the pause outlasts a dash.
    void Step(State& state, Vec3 player, float dt, float t) const;
    // Where the shot is at `t` (flat), once it has left.
    Vec2 ShotAt(const State& state, float t) const;
    // Whether the shot gets as far as `to` (flat) at its own height: what ends the bullet's flight
    // ends the line. Casts a ray.
    bool ShotReaches(const State& state, Vec2 to) const;
};

} // namespace sb
