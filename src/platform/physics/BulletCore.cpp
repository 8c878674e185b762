#include "platform/physics/BulletCore.h"

#include "platform/Project.h"
#include "platform/physics/PhysicsBinding.h"

#include <algorithm>

namespace sb {

ColliderBinding::ColliderBinding() = default;
ColliderBinding::~ColliderBinding() = default;
BodyBinding::BodyBinding() = default;
BodyBinding::~BodyBinding() = default;
JointBinding::JointBinding() = default;
JointBinding::~JointBinding() = default;

namespace {

// Layer matrix first; then pairs that could never report anything are dropped before Bullet
// looks closer: two static objects, two solid non-dynamic objects, or two parts of one body.
struct LayerFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
        if (o0->isStaticObject() && o1->isStaticObject()) return false;
        if (o0->hasContactResponse() && o1->hasContactResponse() && o0->isStaticOrKinematicObject() &&
            o1->isStaticOrKinematicObject())
            return false;
        RigidBody* b0 = OwnerOf(o0);
        return !(b0 && b0 == OwnerOf(o1));
    }
};

} // namespace

BulletCore::BulletCore(const Project& p, Vec3 gravity) : project(p) {
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    filter = std::make_unique<LayerFilter>();
    world->getPairCache()->setOverlapFilterCallback(filter.get());
    world->setGravity(ToBt(gravity));
    // Static objects only move when game code moves them; the world refreshes those one by one.
    world->setForceUpdateAllAabbs(false);
    // Ragdolls thrown hard at the normal 0.02 s step pulled their joints up to 4.5 cm apart with
    // Bullet's default joint error reduction (0.2); 0.6 keeps them within 2.5 cm and still settles.
    world->getSolverInfo().m_numIterations = 20;
    world->getSolverInfo().m_erp = 0.6f;
}

BulletCore::~BulletCore() = default;

void BulletCore::FilterFor(const Entity& e, int& group, int& mask) const {
    const int layer = std::clamp(e.Layer(), 0, Project::LayerCount - 1);
    group = static_cast<int>(1u << layer);
    mask = static_cast<int>(project.CollisionMask(layer));
}

// Parking and unparking through the broadphase proxy: its filter decides every pair (through
// LayerFilter) and every ray (the ray collector skips proxies without a group), and a forced AABB
// update makes the broadphase look for pairs at the object's current place with the filter it
// has now.
void BulletCore::Hide(btCollisionObject& o) {
    btBroadphaseProxy* p = o.getBroadphaseHandle();
    p->m_collisionFilterGroup = 0;
    p->m_collisionFilterMask = 0;
    // Its pairs and their manifolds go now: no contact from here can outlive the deactivation.
    world->getPairCache()->removeOverlappingPairsContainingProxy(p, dispatcher.get());
}

void BulletCore::Reveal(btCollisionObject& o, const Entity& e) {
    btBroadphaseProxy* p = o.getBroadphaseHandle();
    int group = 0, mask = 0;
    FilterFor(e, group, mask);
    p->m_collisionFilterGroup = group;
    p->m_collisionFilterMask = mask;
    world->updateSingleAabb(&o);
    broadphase->setAabbForceUpdate(p, p->m_aabbMin, p->m_aabbMax, dispatcher.get());
}

void BulletCore::DropCompound(BodyBinding& b) {
    for (Collider* c : b.compoundColliders) c->Binding().compoundOf = nullptr;
    b.compoundColliders.clear();
    if (b.compound)
        for (int i = b.compound->getNumChildShapes() - 1; i >= 0; --i) b.compound->removeChildShapeByIndex(i);
    b.shapeDirty = true;
    dirty = true;
}

} // namespace sb
