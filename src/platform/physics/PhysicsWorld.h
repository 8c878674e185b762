#pragma once
#include "platform/EngineSystem.h"
#include "platform/math/Math.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/RaycastHits.h"

#include <cstdint>
#include <memory>

namespace sb {

class Collider;
class RigidBody;
class Joint;
class Engine;
struct BulletCore;
class PhysicsBodies;
class PhysicsColliders;
class PhysicsContacts;
class PhysicsRays;

// The Bullet world behind every body, collider and joint. It is an engine system: the frame loop
// calls PhysicsStep once per physics step. Its parts: the bodies and joints (PhysicsBodies), the
// colliders and their shapes (PhysicsColliders), the contact pairs and their events
// (PhysicsContacts) and the rays (PhysicsRays), all on one Bullet world (BulletCore).
//
// Contract of the contact callbacks (Component::OnCollision, Component::OnTrigger). They are
// called after Bullet's step has finished, never from inside Bullet, one new pair at a time in an
// order fixed by the colliders' ids, on the components of the collider's entity and then of its
// body's entity, and only on components that are active, enabled and not being destroyed, for a
// pair whose other collider is still active and enabled. Inside a callback the callee may:
// - create entities and components (Instantiate, AddComponent, LoadScene): they join the world at
//   once, are seen by rays at once, and take part in contacts from the next step;
// - destroy anything: destruction waits for the end of the frame; a destroyed entity's components
//   get no further callback, while the other side of its pairs still hears them (the collider is
//   there until the end of the frame);
// - deactivate or disable anything: a collider that leaves the world gets and causes no further
//   callback from this step, even when it comes back before the step's callbacks are over;
// - move entities and bodies, set velocities, add forces, change a collider's size, center or
//   trigger flag, a body's mass or kinematic flag: the change holds at once for rays and takes
//   effect in the simulation at the next step; pairs already gathered are still delivered;
// - cast rays, from inside a handler of another cast's hits too (see RaycastAll);
// - subscribe to or raise events: the physics world holds no list a handler could change.
// It may not step the physics, nor keep the Collision's pointers past the call (keep a Ref).
// MakeShape, KeyFor (Collider) and Make (Joint) are called while the world is rebuilt and must
// only compute: they may not touch the world or any component.
class PhysicsWorld final : public EngineSystem {
public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;

    // The current engine's world, created on first use.
    static PhysicsWorld& Get();
    static PhysicsWorld* Current();

    Vec3 Gravity() const { return gravity_; }
    void SetGravity(Vec3 g);

    // Every hit along the ray, nearest first. The result keeps its hits until it goes: a cast
    // made while it is held (from a handler of one of its hits) fills a buffer of its own, and
    // casts allocate nothing once the deepest nesting has been reached once.
    RaycastHits RaycastAll(Vec3 origin, Vec3 direction, float distance, uint32_t layerMask = ~0u,
                           TriggerInteraction triggers = TriggerInteraction::UseGlobal);
    // The hits of RaycastAll(origin, direction, distance, ...) whose distance is at most `reach`,
    // the same to the bit (point, normal, distance) and in the same order: each object is still
    // tested against the whole ray, only those that cannot be hit within reach are never tested.
    // For a caller that looks at the first few metres of a long ray: far cheaper than the whole
    // walk, and the results do not depend on how far it looks.
    RaycastHits RaycastAllWithin(Vec3 origin, Vec3 direction, float distance, float reach, uint32_t layerMask = ~0u,
                                 TriggerInteraction triggers = TriggerInteraction::UseGlobal);

    void PhysicsStep(float step) override;

    // Bookkeeping numbers for tests and benchmarks. Parked objects (of inactive colliders and
    // bodies) stay in Bullet's world and count as collision objects.
    int BodyCount() const;
    int CollisionObjectCount() const;
    // Heap blocks Bullet has taken so far in this process (Bullet's allocator bypasses operator
    // new, so the allocation counters of tests and benchmarks would not see them).
    static uint64_t BulletAllocationCount();
    // Before a stretch of play (a level's battle), once what it plays with is in the world: tops
    // up the small-block slabs Bullet's pairs come from and sizes the solver's work arrays for
    // every body and joint awake at once (dead ragdolls wake theirs one by one), so the battle's
    // steps take nothing from the heap for them.
    void ReserveForPlay();

    // Called by the components.
    void AddBody(RigidBody& b);
    void RemoveBody(RigidBody& b);
    void ForgetBody(RigidBody& b); // the component is going away
    void RefreshBody(RigidBody& b); // filters, flags and mass after a setting changed
    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c);
    void ColliderChanged(Collider& c); // trigger flag or center changed while active
    void ForgetCollider(Collider& c);  // the component is going away
    void AddJoint(Joint& j);
    void RemoveJoint(Joint& j);

private:
    void Reconcile();

    Engine& engine_;
    Vec3 gravity_{0, -9.81f, 0};
    // Declared first: the parts work on it and go before it.
    std::unique_ptr<BulletCore> core_;
    std::unique_ptr<PhysicsColliders> colliders_;
    std::unique_ptr<PhysicsBodies> bodies_;
    std::unique_ptr<PhysicsContacts> contacts_;
    std::unique_ptr<PhysicsRays> rays_;
};

// Game-facing shortcuts on the current world.
struct Physics {
    static RaycastHits RaycastAll(Vec3 origin, Vec3 direction, float distance, uint32_t layerMask = ~0u,
                                  TriggerInteraction triggers = TriggerInteraction::UseGlobal) {
        return PhysicsWorld::Get().RaycastAll(origin, direction, distance, layerMask, triggers);
    }
    static RaycastHits RaycastAllWithin(Vec3 origin, Vec3 direction, float distance, float reach,
                                        uint32_t layerMask = ~0u,
                                        TriggerInteraction triggers = TriggerInteraction::UseGlobal) {
        return PhysicsWorld::Get().RaycastAllWithin(origin, direction, distance, reach, layerMask, triggers);
    }
};

} // namespace sb
