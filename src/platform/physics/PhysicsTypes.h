#pragma once
#include "platform/math/Math.h"

#include <array>
#include <cstdint>

namespace sb {

class Collider;
class RigidBody;
class Entity;

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// Which axes of a body may not move or turn. Authored as
// {"freezeRotationX": true, ...}; freezing every rotation keeps a character upright.
struct RigidbodyConstraints {
    bool freezePositionX = false, freezePositionY = false, freezePositionZ = false;
    bool freezeRotationX = false, freezeRotationY = false, freezeRotationZ = false;

    template <class F>
    void Reflect(F& f) {
        f("freezePositionX", freezePositionX);
        f("freezePositionY", freezePositionY);
        f("freezePositionZ", freezePositionZ);
        f("freezeRotationX", freezeRotationX);
        f("freezeRotationY", freezeRotationY);
        f("freezeRotationZ", freezeRotationZ);
    }
    friend bool operator==(const RigidbodyConstraints&, const RigidbodyConstraints&) = default;
};

struct ContactPoint {
    Vec3 point{0};
    Vec3 normal{0}; // points from the other collider towards this one
    float separation = 0;
};

// What a collision callback receives: the other side of the contact, from the receiver's view.
// The pointers are valid for the span of the callback (see the contract in PhysicsWorld.h).
struct Collision {
    Collider* collider = nullptr; // the other collider
    RigidBody* body = nullptr;    // the other collider's body, if it has one
    Entity* entity = nullptr;     // the other collider's entity
    Vec3 relativeVelocity{0};     // the other's velocity minus the receiver's
    static constexpr int MaxContacts = 4;
    std::array<ContactPoint, MaxContacts> contacts{};
    int contactCount = 0;
};

// One hit of RaycastAll. The pointers hold while the result is held within the frame: what a hit
// names may be destroyed, but destruction waits for the end of the frame.
struct RaycastHit {
    Vec3 point{0};
    Vec3 normal{0};
    float distance = 0;
    Collider* collider = nullptr;
    RigidBody* body = nullptr;
    Entity* entity = nullptr;
};

enum class TriggerInteraction { UseGlobal, Ignore, Collide };

} // namespace sb
