#pragma once
#include "platform/math/Math.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class btCollisionShape;
class btCollisionObject;
class btRigidBody;
class btCompoundShape;
class btTypedConstraint;

namespace sb {

class Collider;
class RigidBody;

// What the physics world keeps for one component: its Bullet objects and the world's bookkeeping
// about them. Each component holds its own record so the world reaches it without a look-up, but
// only the physics world's parts (bodies, colliders, joints) write it; the component reads the
// little it reports (its body, whether it is registered) and its Bullet object for the calls it
// forwards. The component's authored fields are never here and are read through its interface.
struct ColliderBinding {
    ColliderBinding();
    ~ColliderBinding();
    ColliderBinding(const ColliderBinding&) = delete;
    ColliderBinding& operator=(const ColliderBinding&) = delete;

    RigidBody* body = nullptr;                     // owning body while attached
    std::unique_ptr<btCollisionShape> shape;       // current Bullet shape, kept while inactive
    std::array<float, 4> shapeKey{};               // what shape was built from (Collider::KeyFor)
    std::unique_ptr<btCollisionObject> standalone; // static colliders and triggers
    RigidBody* compoundOf = nullptr;               // the body whose compound holds shape, active or parked
    bool registered = false;
    bool parked = false;                           // standalone stays in the world, filtered out
    int compoundIndex = -1;
    // What the standalone's placement was last checked against: while the transform's world
    // version and the center are these, its placement in Bullet is already the one they give.
    uint64_t syncedWorldVersion = ~0ull;
    std::array<uint32_t, 3> syncedCenter{}; // the center's bits
};

struct BodyBinding {
    BodyBinding();
    ~BodyBinding();
    BodyBinding(const BodyBinding&) = delete;
    BodyBinding& operator=(const BodyBinding&) = delete;

    std::unique_ptr<btRigidBody> body;   // while active
    std::unique_ptr<btRigidBody> parked; // while inactive: still in the world, filtered out
    std::unique_ptr<btCompoundShape> compound;
    std::vector<Collider*> solids;            // compound child i is solids[i] once rebuilt
    std::vector<Collider*> compoundColliders; // whose shapes the compound holds now, in child order
    std::vector<Collider*> triggers;
    bool shapeDirty = true;
    uint64_t writtenVersion = ~0ull; // transform version right after the step wrote it
    // A kinematic body's: the transform's world version when its pose was last given to Bullet,
    // which has held that very placement since (nothing else moves a kinematic body).
    uint64_t pushedWorldVersion = ~0ull;
    Vec3 pendingVelocity{0}; // set while the body is not in the world, given to Bullet when it joins
    Vec3 stepStartVelocity{0}; // contacts report the approach speed, before the solver's response
    // The placement before the last step. The step keeps Bullet's own numbers (a copy of its
    // transform) and they become a position and rotation only when asked for, which few are.
    alignas(16) std::array<float, 16> stepStartPlacement{};
    mutable bool stepStartPending = false; // stepStartPlacement not turned into the two below yet
    mutable Vec3 previousPosition{0};
    mutable Quat previousRotation{1, 0, 0, 0};
    Vec3 sweepFrom{0}; // where a continuous body stood before the step
};

struct JointBinding {
    JointBinding();
    ~JointBinding();
    JointBinding(const JointBinding&) = delete;
    JointBinding& operator=(const JointBinding&) = delete;

    std::unique_ptr<btTypedConstraint> constraint;
};

} // namespace sb
