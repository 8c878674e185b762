#pragma once
#include "platform/math/Math.h"
#include "platform/physics/BodyRotation.h"
#include "player/DashRule.h"

#include <array>
#include <optional>
#include <vector>

namespace sb {

class PlayerMovementController;

// What the bot expects a dash to do. The dash itself is the game's own (`DashRule`: the start,
// the velocity of every physics step, braking, the rebound's facing and timing), called in the
// order the game calls it: the physics steps of a frame, then the rays that turn the dash off a
// wall, then the dash's clock. The walls are felt with the player's own rays: the same points of
// the body, along the same facing, the same query, one ray after the other as the targeting
// controller casts them. The model stands in only for the body: it moves as the physics
// integrates it (velocity × step, frozen in height), the rebound impulse changes its velocity at
// once, and its facing goes through the physics' round trip (`BodyRotation`) after every step.
// Time runs at normal speed while a dash lasts, so the model steps the project's physics step
// inside 1/60 s frames.
struct DashModel {
    DashTuning tuning;
    float inverseMass = 1.0f / 70; // the body's; turns the rebound impulse into a change of speed
    float physicsStep = 0.02f;
    float frameTime = 1.0f / 60.0f;
    double accumulator = 0; // physics time carried out of the release's frame
    // Game seconds of the release's frame, which the dash's clock counts before the first step
    // when the release comes in a frame's input (the pointer's); in slow motion all but nothing.
    float releaseFrameTime = 0;
    // Whether the dash's clock runs before the rays each frame: the two are updates, in the order
    // they were activated. In a level the rays' updater is persistent and comes first.
    bool clockBeforeRays = false;

    // The rays that turn a dash: where each starts in the body's frame (scaled as the body is),
    // how far they reach, and how near an obstacle they meet turns the dash.
    static constexpr int MaxRays = 4;
    std::array<Vec3, MaxRays> rays{};
    int rayCount = 0;
    float rayLength = 100;
    float reboundReach = 0;
    float legLength = 100; // how far the cast that starts a leg looks for the obstacle ahead
    float raySpread = 0;   // the farthest a ray starts from the body's position
    uint32_t obstacleMask = 0;
    // The strike: how far along a ray it reaches, and how far ahead of the body the nearest ray
    // starts.
    float attackDistance = 1.3f;
    float rayAhead = 0;

    // Read from the live player (its movement controller's tuning, its body, and the rays that
    // turn it).
    static DashModel From(const PlayerMovementController& movement, float physicsStep);

    float MaxSpeed() const { return tuning.maxSpeed; }
    float MinStrength() const { return tuning.minStrength; }

    struct Sample {
        Vec2 position;
        Vec2 forward;
        float time; // game seconds since the release
        // How far ahead the player's strike reaches when the rays are cast after this step: the
        // distance to the dash's foreseen end (`DashRule::EndOffset`), as the rays measure it.
        float reach = 0;
    };
    struct WallHit {
        float distance; // from the origin along the direction
        Vec3 normal;    // as the ray reports it
    };

    // Walks one dash from `start` (the body's position) along the unit `direction` at `strength`
    // (clamped as the dash clamps it) and appends a sample per physics step to `out` (cleared
    // first). Without `walls` nothing turns it, as on open ground.
    void Simulate(Vec3 start, Vec2 direction, float strength, std::vector<Sample>& out, bool walls = true) const;

    // The first obstacle along a ray of `length`.
    std::optional<WallHit> CastRay(Vec3 origin, Vec3 direction, float length) const;
    // The first obstacle along one of the player's rays, as the player's rays find it, where it
    // can turn the dash (within the rebound's reach; none farther).
    std::optional<WallHit> CastPlayerRay(Vec3 origin, Vec3 direction) const;

    // Whether the player's rays, cast after the step of `sample`, strike a body whose nearest
    // point along the facing lies `depth` short of `target` (flat): within the strike's reach and
    // not beyond the dash's foreseen end, the game's own test. The body must also be in the rays'
    // way, which the caller checks.
    bool StrikeReaches(const Sample& sample, Vec2 target, float depth) const {
        const float along = glm::dot(target - sample.position, sample.forward) - rayAhead - depth;
        return along <= attackDistance && along <= sample.reach;
    }

    // The distance a dash on open ground covers at `strength`, and the least strength that covers
    // `distance` (1 when none does).
    float OpenDistance(float strength) const;
    float StrengthFor(float distance) const;

private:
    struct Body;
    // What the middle ray found when it was cast at the start of the current leg (the facing
    // since the last turn): the obstacle's face, enough to tell when it may have come within
    // reach of each ray, so the rays are cast as the game casts them only then. The face stands
    // for the obstacle at every ray's height; one that only the low or the high ray meets is not
    // felt.
    struct Leg {
        bool known = false;
        std::optional<WallHit> hit;
        Vec3 origin{0}; // the middle ray's, at the cast
        Vec3 body{0};   // the body's, at the cast
        // Whether the face may be within `reach` of a point now at `from` that stood at `then`
        // at the cast, give or take `spread` metres off the point.
        bool MayReach(Vec3 from, Vec3 then, Vec3 forward, float reach, float spread) const;
    };
    void StartLeg(const Body& body, Vec3 forward, Leg& leg) const;
    void FeelWalls(Body& body, DashState& dash, Leg& leg) const;

    // The last leg's cast: the many dashes a plan tries from one spot along one direction start
    // with the same one, in the same frame.
    struct LegCast {
        uint64_t frame = ~0ull;
        Vec3 from{0}, forward{0};
        std::optional<WallHit> hit;
    };
    mutable LegCast lastLeg_;
};

} // namespace sb
