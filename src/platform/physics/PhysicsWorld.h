#pragma once
#include "platform/EngineSystem.h"
#include "platform/Ref.h"
#include "platform/math/Math.h"
#include "platform/physics/PhysicsTypes.h"

#include <memory>
#include <span>
#include <utility>
#include <vector>

class btDiscreteDynamicsWorld;
class btCollisionObject;
struct btDbvtBroadphase;
class btDefaultCollisionConfiguration;
class btCollisionDispatcher;
class btSequentialImpulseConstraintSolver;
struct btOverlapFilterCallback;

namespace sb {

class Collider;
class RigidBody;
class Joint;
class Engine;

// The Bullet world behind every body, collider and joint. It is an engine system: the frame loop
// calls PhysicsStep once per physics step. Contacts are gathered after Bullet's step and delivered
// from here, never from inside Bullet, and only to objects that are still alive and enabled.
class PhysicsWorld final : public EngineSystem {
public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;

    // The current engine's world, created on first use.
    static PhysicsWorld& Get();
    static PhysicsWorld* Current();

    Vec3 Gravity() const { return gravity_; }
    void SetGravity(Vec3 g);

    // Every hit along the ray, nearest first. The span stays valid until the next cast.
    std::span<const RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float distance, uint32_t layerMask = ~0u,
                                           TriggerInteraction triggers = TriggerInteraction::UseGlobal);

    void PhysicsStep(float step) override;

    // Bookkeeping numbers for tests and benchmarks. Parked objects (of inactive colliders and
    // bodies) stay in Bullet's world and count as collision objects.
    int BodyCount() const;
    int CollisionObjectCount() const;
    // Heap blocks Bullet has taken so far in this process (Bullet's allocator bypasses operator
    // new, so the allocation counters of tests and benchmarks would not see them).
    static uint64_t BulletAllocationCount();

    // Called by the components.
    void AddBody(RigidBody& b);
    void RemoveBody(RigidBody& b);
    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c);
    void ColliderChanged(Collider& c); // trigger flag or center changed while active
    void ForgetCollider(Collider& c);  // the component is going away
    void ForgetBody(RigidBody& b);
    void AddJoint(Joint& j);
    void RemoveJoint(Joint& j);
    void MarkDirty() { dirty_ = true; }
    void RefreshBody(RigidBody& b); // filters, flags and mass after a setting changed

private:
    struct PairContact {
        std::pair<uint64_t, uint64_t> key;
        Collider* a;
        Collider* b;
        std::array<ContactPoint, Collision::MaxContacts> points;
        int count;
    };
    struct Enter {
        Ref<Collider> a;
        Ref<Collider> b;
        std::array<ContactPoint, Collision::MaxContacts> points;
        int count;
        bool trigger;
    };

    void Reconcile();
    void AttachCollider(Collider& c);
    void DetachCollider(Collider& c);
    void AddStandalone(Collider& c);
    void RemoveStandalone(Collider& c);
    void ParkStandalone(Collider& c);
    void UnparkStandalone(Collider& c);
    void EnsureShape(Collider& c);
    void ForgetPairs(const Collider& c);
    void ParkBody(RigidBody& b);
    void UnparkBody(RigidBody& b);
    void ApplyBodySettings(RigidBody& b);
    void DropCompound(RigidBody& b);
    void Reveal(btCollisionObject& o, const Entity& e);
    void Hide(btCollisionObject& o);
    void RebuildBody(RigidBody& b);
    void BuildJoint(Joint& j);
    void DropJoint(Joint& j);
    void SyncBeforeStep(float step);
    void SyncAfterStep();
    void ClampFastMotion();
    void GatherContacts();
    void DeliverContacts();
    void Deliver(Collider& self, Collider& other, const Enter& e, bool selfIsA);
    void FilterFor(const Entity& e, int& group, int& mask) const;

    Engine& engine_;
    Vec3 gravity_{0, -9.81f, 0};
    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btOverlapFilterCallback> filter_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;

    std::vector<RigidBody*> bodies_;
    std::vector<Collider*> colliders_;
    std::vector<Joint*> joints_;
    std::vector<Collider*> parkedColliders_;
    std::vector<RigidBody*> parkedBodies_;
    bool dirty_ = false;

    std::vector<PairContact> current_;
    std::vector<std::pair<uint64_t, uint64_t>> previous_;
    std::vector<std::pair<uint64_t, uint64_t>> previousSwap_;
    std::vector<Enter> entered_;
    std::vector<RaycastHit> hits_;
    struct RayCollector;
    std::unique_ptr<RayCollector> ray_;
};

// Game-facing shortcuts on the current world.
struct Physics {
    static std::span<const RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float distance, uint32_t layerMask = ~0u,
                                                  TriggerInteraction triggers = TriggerInteraction::UseGlobal) {
        return PhysicsWorld::Get().RaycastAll(origin, direction, distance, layerMask, triggers);
    }
    static Vec3 Gravity() { return PhysicsWorld::Get().Gravity(); }
};

} // namespace sb
