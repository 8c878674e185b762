#pragma once
#include "platform/Reflect.h"
#include "platform/math/Math.h"

namespace sb {

// The authored parts of a ParticleSystem that are more than one value.

enum class ParticleSimulationSpace {
    Local, // particles live in the entity's frame and move (and scale) with it
    World, // particles keep their world position once emitted; the entity leaves them behind
};

enum class ParticleShapeType {
    Sphere, // from inside a ball of `radius`, outwards in every direction
    Cone,   // from a disc of `radius` across the entity's forward, within `angle` of forward
};

// `count` particles at `time` seconds into each cycle of the system's duration.
struct ParticleBurst {
    float time = 0;
    int count = 0;
    void Reflect(Fields& f) {
        f("time", time);
        f("count", count);
        f.Require(time >= 0, "time", "must not be negative");
        f.Require(count >= 0, "count", "must not be negative");
    }
};

struct ParticleShape {
    ParticleShapeType type = ParticleShapeType::Cone;
    float radius = 1;
    float angle = 25; // degrees from forward, cone only
    void Reflect(Fields& f) {
        f("type", type);
        f("radius", radius);
        f("angle", angle);
        f.Require(radius >= 0, "radius", "must not be negative");
        f.Require(angle >= 0 && angle <= 90, "angle", "must be between 0 and 90 degrees");
    }
};

// Multipliers of startSize at birth and at death, linear in between.
struct ParticleSizeOverLifetime {
    float start = 1;
    float end = 1;
    void Reflect(Fields& f) {
        f("start", start);
        f("end", end);
        f.Require(start >= 0, "start", "must not be negative");
        f.Require(end >= 0, "end", "must not be negative");
    }
};

// Multipliers of startColor (alpha included) at birth and at death, linear in between.
struct ParticleColorOverLifetime {
    Color start{1};
    Color end{1};
    void Reflect(Fields& f) {
        f("start", start);
        f("end", end);
    }
};

// One live particle as the renderer sees it.
struct ParticleView {
    Vec3 position{0}; // world space
    float size = 0;
    Color color{1};
    float age = 0;
    float lifetime = 0;
};

} // namespace sb

SB_ENUM_NAMES(sb::ParticleSimulationSpace, {"Local", sb::ParticleSimulationSpace::Local},
              {"World", sb::ParticleSimulationSpace::World});
SB_ENUM_NAMES(sb::ParticleShapeType, {"Sphere", sb::ParticleShapeType::Sphere}, {"Cone", sb::ParticleShapeType::Cone});
