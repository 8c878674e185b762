#include "platform/physics/BulletCore.h"

#include "platform/Project.h"
#include "platform/physics/PhysicsBinding.h"

#include <algorithm>
#include <vector>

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

// A moving object whose box leaves the one the broadphase filed it under is filed anew and looked
// for among all the others. By default the filed box is the object's own and five centimetres,
// which a character walking at 3 m/s, and the bones it carries, leave every step. The objects
// that the game moves itself (kinematic bodies, triggers, placed colliders) have their filed box
// grown ahead, in the direction they move, by their own half size, which holds a few steps of
// motion (the reference arena's step costs 0.91x what it did: docs/performance.md). A body
// Bullet moves keeps the close box: Bullet joins bodies whose filed boxes overlap into one
// island, which sleeps only as a whole, and a landing player beside a walking enemy would not
// come to rest.
struct PredictingBroadphase final : btDbvtBroadphase {
    void setAabb(btBroadphaseProxy* p, const btVector3& min, const btVector3& max, btDispatcher* d) override {
        const auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
        m_prediction = o && o->mergesSimulationIslands() ? 0 : 1;
        btDbvtBroadphase::setAabb(p, min, max, d);
    }
};

// Bullet derives a kinematic body's velocities from its last two placements. The turn between them
// costs a matrix inverse, a quaternion and an arc cosine, and for a body that did not turn it comes
// out as rounding noise rather than zero. A body whose rotation kept its numbers moved straight:
// its angular velocity is zero, and its linear one is the very number Bullet computes. The bones
// a live character carries, and every parked body, are such bodies nearly always.
class GameWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

protected:
    void saveKinematicState(btScalar step) override {
        if (step == btScalar(0)) return;
        for (int i = 0; i < m_collisionObjects.size(); ++i) {
            btRigidBody* body = btRigidBody::upcast(m_collisionObjects[i]);
            if (!body || body->getActivationState() == ISLAND_SLEEPING || !body->isKinematicObject()) continue;
            const btTransform& now = body->getWorldTransform();
            const btTransform& was = body->getInterpolationWorldTransform();
            if (body->getMotionState() || !SameBasis(now.getBasis(), was.getBasis())) {
                body->saveKinematicState(step);
                continue;
            }
            const btVector3 linear = (now.getOrigin() - was.getOrigin()) / step;
            const btVector3 none(0, 0, 0);
            body->setLinearVelocity(linear);
            body->setAngularVelocity(none);
            body->setInterpolationLinearVelocity(linear);
            body->setInterpolationAngularVelocity(none);
            body->setInterpolationWorldTransform(now);
        }
    }

private:
    static bool SameBasis(const btMatrix3x3& a, const btMatrix3x3& b) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                if (a[r][c] != b[r][c]) return false;
        return true;
    }
};

// The solver keeps its work arrays between steps and grows them to each step's rows exactly, so
// a battle in which ragdolls wake one joint after another took a new array almost every death.
//
// It also gives a group of rows solved together (a batch of islands) that holds a joint the
// joint's iteration count for every row, contacts and penetration recovery included: Bullet
// itself solves only the joint's rows that often, and a ragdoll whose contacts with the ground
// had Bullet's ten was still sliding three seconds after it fell.
class ReservingSolver final : public btSequentialImpulseConstraintSolver {
public:
    btScalar solveGroupCacheFriendlyIterations(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                                               int numManifolds, btTypedConstraint** constraints, int numConstraints,
                                               const btContactSolverInfo& info, btIDebugDraw* debug) override {
        if (m_maxOverrideNumSolverIterations <= info.m_numIterations)
            return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyIterations(
                bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debug);
        btContactSolverInfo more = info;
        more.m_numIterations = m_maxOverrideNumSolverIterations;
        return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyIterations(
            bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, more, debug);
    }

    void Reserve(int bodies, int constraints) {
        // A joint gives at most six rows; a body touches a few others at a few points each.
        const int jointRows = 6 * constraints;
        const int contacts = 16 * bodies;
        m_tmpSolverBodyPool.reserve(bodies + 1);
        m_tmpSolverNonContactConstraintPool.reserve(jointRows);
        m_orderNonContactConstraintPool.reserve(jointRows);
        m_tmpConstraintSizesPool.reserve(constraints);
        m_tmpSolverContactConstraintPool.reserve(contacts);
        m_orderTmpConstraintPool.reserve(contacts);
        m_tmpSolverContactFrictionConstraintPool.reserve(2 * contacts);
        m_orderFrictionConstraintPool.reserve(2 * contacts);
    }
};

} // namespace

void BulletCore::ReserveSolver() {
    const int objects = world->getNumCollisionObjects();
    static_cast<ReservingSolver&>(*solver).Reserve(objects, world->getNumConstraints());
    ReservePairs(8 * objects);
}

// The pair cache doubles its arrays and hash tables when the pairs outgrow them, and only an
// added pair can make it grow (its tables follow the array's room). Stand-in proxies, with ids
// far above any real one and no filter, are paired and unpaired until the room is there.
void BulletCore::ReservePairs(int pairs) {
    btOverlappingPairCache* cache = world->getPairCache();
    if (cache->getOverlappingPairArray().capacity() >= pairs) return;
    std::vector<btBroadphaseProxy> standIns(2 * static_cast<size_t>(pairs));
    for (size_t i = 0; i < standIns.size(); ++i) {
        standIns[i].m_uniqueId = 0x40000000 + static_cast<int>(i);
        standIns[i].m_collisionFilterGroup = -1;
        standIns[i].m_collisionFilterMask = -1;
    }
    cache->setOverlapFilterCallback(nullptr);
    const int present = cache->getNumOverlappingPairs();
    for (int i = 0; i < pairs - present; ++i)
        cache->addOverlappingPair(&standIns[2 * static_cast<size_t>(i)], &standIns[2 * static_cast<size_t>(i) + 1]);
    for (int i = 0; i < pairs - present; ++i)
        cache->removeOverlappingPair(&standIns[2 * static_cast<size_t>(i)], &standIns[2 * static_cast<size_t>(i) + 1],
                                     dispatcher.get());
    cache->setOverlapFilterCallback(filter.get());
}

BulletCore::BulletCore(const Project& p, Vec3 gravity) : project(p) {
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    broadphase = std::make_unique<PredictingBroadphase>();
    solver = std::make_unique<ReservingSolver>();
    world = std::make_unique<GameWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    filter = std::make_unique<LayerFilter>();
    world->getPairCache()->setOverlapFilterCallback(filter.get());
    world->setGravity(ToBt(gravity));
    // Static objects only move when game code moves them; the world refreshes those one by one.
    world->setForceUpdateAllAabbs(false);
    // Ragdolls thrown hard at the normal 0.02 s step pulled their joints up to 4.5 cm apart with
    // Bullet's default joint error reduction (0.2); 0.6 keeps them within 2.5 cm and still settles.
    // Contacts alone do with Bullet's ten solver iterations; a joint asks for JointIterations
    // (PhysicsBodies::BuildJoint), which ReservingSolver gives every row solved together with it.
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
