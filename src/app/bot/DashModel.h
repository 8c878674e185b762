#pragma once
#include "platform/math/Math.h"
#include "player/DashRule.h"

#include <optional>
#include <vector>

namespace sb {

class PlayerMovementController;

// What the bot expects a dash to do. The dash itself is the game's own (`DashRule`: the start,
// the velocity of every physics step, braking, the rebound's facing and timing), called in the
// order the game calls it: the physics steps of a frame, then the rays that turn the dash off a
// wall, then the dash's clock. The model stands in only for the rest of the world: the body moves
// as the physics integrates it (velocity × step, frozen in height), the rebound impulse changes
// its velocity at once, the facing goes through the body's rotation as a transform holds it, and
// a wall is felt `reboundDistance` from the body's axis. Time runs at normal speed while a dash
// lasts, so the model steps the project's physics step inside 1/60 s frames.
struct DashModel {
    DashTuning tuning;
    float inverseMass = 1.0f / 70; // the body's; turns the rebound impulse into a change of speed
    float reboundDistance = 0.9f;  // from the body's axis to the wall when the rays feel it
    float physicsStep = 0.02f;
    float frameTime = 1.0f / 60.0f;
    double accumulator = 0; // physics time carried out of the release's frame
    // Game seconds of the release's frame, which the dash's clock counts before the first step
    // when the release comes in a frame's input (the pointer's); in slow motion all but nothing.
    float releaseFrameTime = 0;
    // Whether the dash's clock runs before the rays each frame: the two are updates, in the order
    // they were activated. In a level the rays' updater is persistent and comes first.
    bool clockBeforeRays = false;
    int maxRebounds = 2;

    // Read from the live player (its movement controller's tuning, its body, and the rays that
    // turn it: their reach for a rebound and how far ahead of the body they start).
    static DashModel From(const PlayerMovementController& movement, float physicsStep);

    float MaxSpeed() const { return tuning.maxSpeed; }
    float MinStrength() const { return tuning.minStrength; }

    struct Sample {
        Vec2 position;
        Vec2 forward;
        float time; // game seconds since the release
    };
    struct WallHit {
        float distance; // from the origin along the direction
        Vec3 normal;    // as the ray reports it
    };

    // Walks one dash from `start` along the unit `direction` at `strength` (clamped as the dash
    // clamps it) and appends a sample per physics step to `out` (cleared first). `castWall`
    // answers std::optional<WallHit>(Vec2 origin, Vec2 direction) for the walls that turn a dash.
    template <class Caster>
    void Simulate(Vec2 start, Vec2 direction, float strength, Caster&& castWall, std::vector<Sample>& out) const;

    // The distance a dash on open ground covers at `strength`, and the least strength that covers
    // `distance` (1 when none does).
    float OpenDistance(float strength) const;
    float StrengthFor(float distance) const;

private:
    // The facing a transform holds once it is turned to `direction`.
    static Vec3 Held(Vec3 direction);
    static Vec2 Flat(Vec3 v) { return Vec2(v.x, v.z); }
};

template <class Caster>
void DashModel::Simulate(Vec2 start, Vec2 direction, float strength, Caster&& castWall, std::vector<Sample>& out) const {
    out.clear();
    Vec3 forward = Held(Vec3(direction.x, 0, direction.y));
    DashState dash = DashRule::Start(tuning, forward, strength);
    Vec3 position(start.x, 0, start.y);
    Vec3 velocity(0);
    int rebounds = 0;
    std::optional<WallHit> wall = castWall(start, Flat(forward));
    float travelled = 0; // along the current leg, from where its wall was cast
    double carried = accumulator;
    float time = 0;
    out.push_back({start, Flat(forward), 0});
    // A release in a frame's input comes before its updates: the rays and the dash's clock run
    // once before the first physics step.
    for (int frame = 0; frame < 600; ++frame) {
        if (frame > 0) {
            carried += frameTime;
            // The engine's own test: rounding in the sum must not drop a step that is due.
            while (carried + 1e-9 >= physicsStep) {
                carried -= physicsStep;
                velocity = DashRule::StepVelocity(dash, tuning, forward, velocity, physicsStep);
                if (DashRule::Stopped(velocity)) return;
                velocity.y = 0; // the body is frozen in height
                const Vec3 move = velocity * physicsStep;
                position += move;
                travelled += glm::dot(move, forward);
                time += physicsStep;
                out.push_back({Flat(position), Flat(forward), time});
            }
        }
        const float clock = frame > 0 ? frameTime : releaseFrameTime;
        if (clockBeforeRays) DashRule::AdvanceFrame(dash, clock);
        // The rays are cast once a frame, from just ahead of the body.
        if (wall && rebounds < maxRebounds && wall->distance - travelled <= reboundDistance) {
            forward = Held(DashRule::ReboundFacing(forward, wall->normal));
            velocity += DashRule::Rebound(dash, tuning, forward) * Vec3(1, 0, 1) * inverseMass;
            ++rebounds;
            wall = castWall(Flat(position), Flat(forward));
            travelled = 0;
        }
        if (!clockBeforeRays) DashRule::AdvanceFrame(dash, clock);
    }
}

} // namespace sb
