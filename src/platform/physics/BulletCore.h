#pragma once
// Inside the physics layer only: the Bullet world and what its parts share. Included by the
// physics sources, never by a header outside this folder, so Bullet stays sealed.
#include "platform/Entity.h"
#include "platform/physics/BulletConvert.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"

#include <memory>

namespace sb {

class Project;

// Bullet objects carry what they stand for in their user slots.
inline constexpr int BodyTag = 1;       // user pointer: RigidBody; compound child i is the body's solids[i]
inline constexpr int StandaloneTag = 2; // user pointer: Collider
// Solver iterations of every row solved together with a joint: a ragdoll thrown hard at ten (the
// contacts' count) was still sliding 3 s after it fell and pulled its joints 3.2 cm apart; at
// twenty it is asleep by then and they stay within 2.5 cm (docs/performance.md).
inline constexpr int JointIterations = 20;

// Ordering key of a collider in contact pairs: stable while it lives, new after it dies.
inline uint64_t Id(const Collider* c) { return (static_cast<uint64_t>(c->SlotIndex()) << 32) | c->Generation(); }

// Inline: contacts and rays ask this for every point and hit.
inline Collider* ColliderOf(const btCollisionObject* o, int childIndex) {
    if (o->getUserIndex() == StandaloneTag) return static_cast<Collider*>(o->getUserPointer());
    if (o->getUserIndex() != BodyTag) return nullptr;
    auto* body = static_cast<RigidBody*>(o->getUserPointer());
    const auto& solids = body->SolidColliders();
    if (solids.empty()) return nullptr;
    if (childIndex < 0 || static_cast<size_t>(childIndex) >= solids.size()) return solids.front();
    return solids[static_cast<size_t>(childIndex)];
}

inline RigidBody* OwnerOf(const btCollisionObject* o) {
    if (o->getUserIndex() == BodyTag) return static_cast<RigidBody*>(o->getUserPointer());
    if (o->getUserIndex() == StandaloneTag) return static_cast<Collider*>(o->getUserPointer())->AttachedBody();
    return nullptr;
}

inline btTransform ColliderWorld(const Collider& c) {
    const Transform::WorldPose w = c.GetTransform().World();
    return ToBt(w.position + w.rotation * (c.Center() * w.scale), w.rotation);
}

inline btTransform EntityWorld(const Transform& t) {
    const Transform::WorldPose w = t.World();
    return ToBt(w.position, w.rotation);
}

// The Bullet world every part works on, with the filtering all of them apply the same way.
struct BulletCore {
    BulletCore(const Project& project, Vec3 gravity);
    ~BulletCore();
    BulletCore(const BulletCore&) = delete;
    BulletCore& operator=(const BulletCore&) = delete;

    void FilterFor(const Entity& e, int& group, int& mask) const;
    // Parking and unparking through the broadphase proxy (see Hide in the source).
    void Hide(btCollisionObject& o);
    void Reveal(btCollisionObject& o, const Entity& e);
    // Empties a body's compound in place, for when one of its shapes is about to go.
    void DropCompound(BodyBinding& b);
    // Sizes the solver's arrays for everything now in the world awake at once.
    void ReserveSolver();
    void ReservePairs(int pairs);

    const Project& project;
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btOverlapFilterCallback> filter;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    // Something joined, left or changed shape since the world was last reconciled.
    bool dirty = false;
};

} // namespace sb
