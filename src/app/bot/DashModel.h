#pragma once
#include "platform/math/Math.h"

#include <optional>
#include <vector>

namespace sb {

class PlayerMovementController;

// What the bot expects a dash to do, worked out on the ground plane (x, z) the way the movement
// controller runs it: the speed moves towards its target by the acceleration on each axis every
// physics step, the dash brakes once its time is up, and a wall close ahead turns it (the rebound
// kick, then the shorter time after a rebound). Time runs at normal speed while a dash lasts, so
// the model steps the project's physics step inside 1/60 s frames.
struct DashModel {
    float maxSpeed = 14;
    float maxAcceleration = 70;
    float maxMovementTime = 0.35f;
    float slowdownAcceleration = 35;
    float minStrength = 0.2f;
    float reboundSpeedGain = 6;      // the rebound impulse over the body's mass
    float timeAfterRebound = 0.3f;
    float reboundDistance = 0.9f;    // from the body's axis to the wall when the rays feel it
    float physicsStep = 0.02f;
    float frameTime = 1.0f / 60.0f;
    int maxRebounds = 2;

    // Read from the live player (its settings asset, its rebound and its body).
    static DashModel From(const PlayerMovementController& movement, float physicsStep);

    struct Sample {
        Vec2 position;
        Vec2 forward;
        float time; // game seconds since the release
    };
    struct WallHit {
        float distance; // from the origin along the direction
        Vec2 normal;
    };

    // Walks one dash from `start` along the unit `direction` at `strength` (clamped like the
    // controller does) and appends a sample per physics step to `out` (cleared first). `castWall`
    // answers std::optional<WallHit>(Vec2 origin, Vec2 direction) for the walls that turn a dash.
    template <class Caster>
    void Simulate(Vec2 start, Vec2 direction, float strength, Caster&& castWall, std::vector<Sample>& out) const;

    // The distance a dash on open ground covers at `strength`, and the least strength that covers
    // `distance` (1 when none does).
    float OpenDistance(float strength) const;
    float StrengthFor(float distance) const;
};

template <class Caster>
void DashModel::Simulate(Vec2 start, Vec2 direction, float strength, Caster&& castWall, std::vector<Sample>& out) const {
    out.clear();
    const float s = strength < minStrength ? minStrength : strength > 1 ? 1.0f : strength;
    Vec2 forward = direction;
    Vec2 position = start;
    Vec2 desired = forward * (maxSpeed * s);
    Vec2 velocity(0);
    float movingTime = maxMovementTime + maxSpeed / maxAcceleration;
    float timer = 0;
    bool braking = false;
    int rebounds = 0;
    std::optional<WallHit> wall = castWall(position, forward);
    float travelled = 0; // along the current leg, from where its wall was cast
    float accumulator = 0;
    float time = 0;
    out.push_back({position, forward, 0});
    for (int frame = 0; frame < 600; ++frame) {
        accumulator += frameTime;
        while (accumulator >= physicsStep) {
            accumulator -= physicsStep;
            const float speed = glm::length(velocity);
            velocity = forward * speed;
            const float step = (braking ? slowdownAcceleration : maxAcceleration) * physicsStep;
            velocity.x = math::MoveTowards(velocity.x, desired.x, step);
            velocity.y = math::MoveTowards(velocity.y, desired.y, step);
            if (math::Approximately(glm::length(velocity), 0)) return;
            const Vec2 move = velocity * physicsStep;
            position += move;
            travelled += glm::dot(move, forward);
            time += physicsStep;
            out.push_back({position, forward, time});
        }
        // The rays are cast once a frame, from just ahead of the body.
        if (wall && rebounds < maxRebounds && wall->distance - travelled <= reboundDistance) {
            const Vec2 n = wall->normal;
            Vec2 r = forward - 2.0f * glm::dot(forward, n) * n;
            const float len = glm::length(r);
            forward = len > 1e-5f ? r / len : -forward;
            desired = forward * glm::length(desired);
            // The kick is added to the body's velocity as it was, and the next step turns that
            // speed along the new facing: a head-on rebound loses the kick from its speed.
            velocity = forward * glm::length(velocity + forward * reboundSpeedGain);
            movingTime = timeAfterRebound;
            timer = 0;
            ++rebounds;
            wall = castWall(position, forward);
            travelled = 0;
            continue;
        }
        if (timer >= movingTime && !braking) {
            braking = true;
            desired = Vec2(0);
        } else {
            timer += frameTime;
        }
    }
}

} // namespace sb
