#include "platform/physics/PhysicsBodies.h"

#include "platform/physics/BulletCore.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicsBinding.h"

#include <algorithm>
#include <cstring>

namespace sb {

namespace {

// Child placements recomputed from a moved entity differ in the last bits; that is the same child.
bool SamePlacement(const btTransform& a, const btTransform& b) {
    constexpr btScalar eps = 1e-10f;
    if ((a.getOrigin() - b.getOrigin()).length2() > eps) return false;
    for (int r = 0; r < 3; ++r)
        if ((a.getBasis()[r] - b.getBasis()[r]).length2() > eps) return false;
    return true;
}

} // namespace

PhysicsBodies::PhysicsBodies(BulletCore& core) : core_(core) {
    bodies_.reserve(256);
    parked_.reserve(256);
}

void PhysicsBodies::Add(RigidBody& b) {
    BodyBinding& k = b.Binding();
    if (k.body) return;
    const bool parked = k.parked != nullptr;
    if (parked) {
        k.body = std::move(k.parked);
        std::erase(parked_, &b);
    } else {
        if (!k.compound) k.compound = std::make_unique<btCompoundShape>(true);
        btRigidBody::btRigidBodyConstructionInfo info(b.IsKinematic() ? 0.f : b.Mass(), nullptr, k.compound.get());
        k.body = std::make_unique<btRigidBody>(info);
        k.body->setUserPointer(&b);
        k.body->setUserIndex(BodyTag);
    }
    const Transform& t = b.GetTransform();
    k.body->setWorldTransform(ToBt(t.Position(), t.Rotation()));
    k.body->setInterpolationWorldTransform(k.body->getWorldTransform());
    k.previousPosition = t.Position();
    k.previousRotation = t.Rotation();
    k.stepStartPending = false;
    k.writtenVersion = t.Version();
    k.pushedWorldVersion = ~0ull;
    bodies_.push_back(&b);
    if (parked) Unpark(b);
    else Refresh(b);
    if (!b.IsKinematic()) {
        k.body->setLinearVelocity(ToBt(k.pendingVelocity));
        k.body->setAngularVelocity(btVector3(0, 0, 0));
    }
    k.pendingVelocity = Vec3(0);
    k.shapeDirty = true;
    core_.dirty = true;
}

void PhysicsBodies::Remove(RigidBody& b) {
    auto it = std::find(bodies_.begin(), bodies_.end(), &b);
    if (it == bodies_.end()) return;
    bodies_.erase(it);
    for (Joint* j : joints_) {
        if (!j->Binding().constraint) continue;
        RigidBody* own = j->GetComponent<RigidBody>();
        if (own == &b || j->connectedBody.Get() == &b) DropJoint(*j);
    }
    // Its colliders fall back to being static (or join a body further up) at the next refresh.
    // Triggers keep their objects; solids leave their shapes in the parked compound, which is
    // reused as it is when the same colliders come back.
    BodyBinding& k = b.Binding();
    for (Collider* c : k.solids) {
        c->Binding().body = nullptr;
        c->Binding().compoundIndex = -1;
    }
    for (Collider* c : k.triggers) c->Binding().body = nullptr;
    k.solids.clear();
    k.triggers.clear();
    k.pendingVelocity = b.IsKinematic() ? Vec3(0) : FromBt(k.body->getLinearVelocity());
    Park(b);
    core_.dirty = true;
}

void PhysicsBodies::Forget(RigidBody& b) {
    BodyBinding& k = b.Binding();
    if (k.body) Remove(b);
    if (k.parked) {
        core_.world->removeRigidBody(k.parked.get());
        std::erase(parked_, &b);
        k.parked.reset();
    }
    core_.DropCompound(k);
    k.compound.reset();
}

void PhysicsBodies::ReleaseAll() {
    auto release = [&](BodyBinding& k, std::unique_ptr<btRigidBody>& rb) {
        core_.world->removeRigidBody(rb.get());
        rb.reset();
        for (Collider* c : k.compoundColliders) c->Binding().compoundOf = nullptr;
        k.compoundColliders.clear();
        k.compound.reset();
        k.solids.clear();
        k.triggers.clear();
    };
    for (RigidBody* b : bodies_) release(b->Binding(), b->Binding().body);
    for (RigidBody* b : parked_) release(b->Binding(), b->Binding().parked);
}

// Taking a body out of Bullet's world and adding it again allocates (a broadphase proxy and tree
// nodes each time), so an inactive body stays in the world: no filter group or mask (no pairs, no
// rays), kinematic so nothing moves it, and never asleep so the broadphase keeps it among the
// moving objects instead of shifting it between its trees (which allocates too).
void PhysicsBodies::Park(RigidBody& b) {
    BodyBinding& k = b.Binding();
    btRigidBody* rb = k.body.get();
    core_.Hide(*rb);
    rb->setCollisionFlags(rb->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    rb->setLinearVelocity(btVector3(0, 0, 0));
    rb->setAngularVelocity(btVector3(0, 0, 0));
    rb->clearForces();
    rb->setInterpolationWorldTransform(rb->getWorldTransform());
    rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    rb->setGravity(btVector3(0, 0, 0));
    rb->forceActivationState(DISABLE_DEACTIVATION);
    k.parked = std::move(k.body);
    parked_.push_back(&b);
}

void PhysicsBodies::Unpark(RigidBody& b) {
    btRigidBody* rb = b.Binding().body.get();
    // Bullet files bodies it took as static (kinematic ones have mass 0) apart from moving ones
    // when they are added; a body whose kinematic flag changed while inactive must be added anew.
    if (rb->isStaticObject() != b.IsKinematic()) {
        Refresh(b);
        return;
    }
    ApplySettings(b);
    core_.Reveal(*rb, b.GetEntity());
}

void PhysicsBodies::Refresh(RigidBody& b) {
    btRigidBody* rb = b.Binding().body.get();
    if (!rb) return;
    if (rb->isInWorld()) core_.world->removeRigidBody(rb);
    ApplySettings(b);
    int group = 0, mask = 0;
    core_.FilterFor(b.GetEntity(), group, mask);
    core_.world->addRigidBody(rb, group, mask);
}

void PhysicsBodies::ApplySettings(RigidBody& b) {
    BodyBinding& k = b.Binding();
    btRigidBody* rb = k.body.get();
    k.pushedWorldVersion = ~0ull; // a body that was dynamic may stand where Bullet moved it
    int flags = rb->getCollisionFlags();
    btVector3 inertia(0, 0, 0);
    if (b.IsKinematic()) {
        rb->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        rb->setMassProps(0, inertia);
        rb->setLinearVelocity(btVector3(0, 0, 0));
        rb->setAngularVelocity(btVector3(0, 0, 0));
        rb->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        rb->setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        if (k.compound->getNumChildShapes() > 0) k.compound->calculateLocalInertia(b.Mass(), inertia);
        else inertia = btVector3(1, 1, 1) * (0.1f * b.Mass()); // no colliders yet: a small ball's inertia
        rb->setMassProps(b.Mass(), inertia);
        rb->forceActivationState(ACTIVE_TAG);
    }
    rb->updateInertiaTensor();
    b.ApplyMotionSettings();
}

void PhysicsBodies::ApplyMotionSettings() {
    for (RigidBody* b : bodies_) b->ApplyMotionSettings();
}

void PhysicsBodies::RebuildDirty() {
    for (RigidBody* b : bodies_)
        if (b->Binding().shapeDirty) Rebuild(*b);
}

void PhysicsBodies::Rebuild(RigidBody& b) {
    BodyBinding& k = b.Binding();
    if (!k.body) return;
    const btTransform toLocal = EntityWorld(b.GetTransform()).inverse();
    // The same colliders in the same places (a pooled body back from a rest): keep the compound.
    bool same = k.compound && k.compoundColliders == k.solids &&
                k.compound->getNumChildShapes() == static_cast<int>(k.solids.size());
    for (size_t i = 0; same && i < k.solids.size(); ++i) {
        const Collider& c = *k.solids[i];
        const int n = static_cast<int>(i);
        same = k.compound->getChildShape(n) == c.Binding().shape.get() &&
               SamePlacement(k.compound->getChildTransform(n), toLocal * ColliderWorld(c));
    }
    if (!same) {
        auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(k.solids.size()));
        for (Collider* c : k.solids) compound->addChildShape(toLocal * ColliderWorld(*c), c->Binding().shape.get());
        for (Collider* c : k.compoundColliders) c->Binding().compoundOf = nullptr;
        k.compoundColliders = k.solids;
        for (Collider* c : k.solids) {
            RigidBody*& holder = c->Binding().compoundOf;
            if (holder && holder != &b) core_.DropCompound(holder->Binding());
            holder = &b;
        }
        k.body->setCollisionShape(compound.get());
        k.compound = std::move(compound);
    }
    for (size_t i = 0; i < k.solids.size(); ++i) k.solids[i]->Binding().compoundIndex = static_cast<int>(i);
    k.shapeDirty = false;
    if (!same) Refresh(b);
}

// ---------------------------------------------------------------------------------------------
// Joints

void PhysicsBodies::AddJoint(Joint& j) {
    joints_.push_back(&j);
    core_.dirty = true;
}

void PhysicsBodies::RemoveJoint(Joint& j) {
    DropJoint(j);
    std::erase(joints_, &j);
}

void PhysicsBodies::BuildMissingJoints() {
    for (Joint* j : joints_)
        if (!j->Binding().constraint) BuildJoint(*j);
}

void PhysicsBodies::BuildJoint(Joint& j) {
    RigidBody* own = j.GetComponent<RigidBody>();
    RigidBody* other = j.connectedBody.Get();
    if (!own || !own->Binding().body || (other && !other->Binding().body)) return;
    btRigidBody& ownBody = *own->Binding().body;
    btRigidBody* otherBody = other ? other->Binding().body.get() : nullptr;
    const Vec3 axis = math::NormalizedOrZero(j.axis);
    // Bullet twists cone joints about x and turns hinges about z; line that axis up with ours.
    const bool hinge = dynamic_cast<HingeJoint*>(&j) != nullptr;
    const Quat align = math::FromToRotation(hinge ? Vec3(0, 0, 1) : Vec3(1, 0, 0),
                                            math::SqrMagnitude(axis) > 0 ? axis : Vec3(1, 0, 0));
    const Vec3 scale = own->GetTransform().WorldScale();
    const btTransform frameA = ToBt(j.anchor * scale, align);
    const btTransform world = ownBody.getWorldTransform() * frameA;
    const btTransform frameB = otherBody ? otherBody->getWorldTransform().inverse() * world : world;
    std::unique_ptr<btTypedConstraint>& constraint = j.Binding().constraint;
    constraint = j.Make(ownBody, otherBody, frameA, frameB);
    constraint->setOverrideNumSolverIterations(JointIterations);
    core_.world->addConstraint(constraint.get(), true);
}

void PhysicsBodies::DropJoint(Joint& j) {
    std::unique_ptr<btTypedConstraint>& constraint = j.Binding().constraint;
    if (!constraint) return;
    core_.world->removeConstraint(constraint.get());
    constraint.reset();
    core_.dirty = true;
}

void PhysicsBodies::DropAllJoints() {
    for (Joint* j : joints_) DropJoint(*j);
}

// ---------------------------------------------------------------------------------------------
// Around the step

void PhysicsBodies::SyncBeforeStep(float step) {
    for (RigidBody* b : bodies_) {
        BodyBinding& k = b->Binding();
        btRigidBody* rb = k.body.get();
        const Transform& t = b->GetTransform();
        std::memcpy(k.stepStartPlacement.data(), static_cast<const void*>(&rb->getWorldTransform()), sizeof(btTransform));
        k.stepStartPending = true;
        k.stepStartVelocity = FromBt(rb->getLinearVelocity());
        if (b->IsKinematic()) {
            // Bullet derives the velocity of this move from the last two placements. A pose that
            // has not changed since it was given is still Bullet's, to the bit: giving it again
            // would change nothing.
            if (t.WorldVersion() != k.pushedWorldVersion) {
                rb->setWorldTransform(EntityWorld(t));
                k.pushedWorldVersion = t.WorldVersion();
            }
            continue;
        }
        if (t.Version() != k.writtenVersion) {
            rb->setWorldTransform(EntityWorld(t));
            rb->setInterpolationWorldTransform(rb->getWorldTransform());
            rb->activate(true);
            k.writtenVersion = t.Version();
        }
        if (b->Drag() > 0 && rb->isActive()) rb->setLinearVelocity(rb->getLinearVelocity() / (1 + b->Drag() * step));
        if (b->AngularDrag() > 0 && rb->isActive())
            rb->setAngularVelocity(rb->getAngularVelocity() / (1 + b->AngularDrag() * step));
    }
}

void PhysicsBodies::MarkSweepStarts() {
    for (RigidBody* b : bodies_) {
        BodyBinding& k = b->Binding();
        if (b->ContinuousCollision() && k.body) k.sweepFrom = FromBt(k.body->getWorldTransform().getOrigin());
    }
}

void PhysicsBodies::SyncAfterStep() {
    for (RigidBody* b : bodies_) {
        BodyBinding& k = b->Binding();
        btRigidBody* rb = k.body.get();
        if (b->IsKinematic() || !rb->isActive()) continue;
        const btTransform& w = rb->getWorldTransform();
        Transform& t = b->GetTransform();
        t.SetPositionAndRotation(FromBt(w.getOrigin()), FromBt(w.getRotation()));
        k.writtenVersion = t.Version();
    }
}

namespace {
// Motion per step above which a continuous body is swept, and the sphere swept at its origin.
constexpr float SweepMotion = 0.5f;
constexpr float SweepRadius = 0.05f;

// The first solid, colliding object along a sweep, other than the body itself.
struct SweepHit final : btCollisionWorld::ClosestConvexResultCallback {
    const btCollisionObject* self;
    SweepHit(const btCollisionObject* me, const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to), self(me) {
        m_collisionFilterGroup = me->getBroadphaseHandle()->m_collisionFilterGroup;
        m_collisionFilterMask = me->getBroadphaseHandle()->m_collisionFilterMask;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return other != self && other->hasContactResponse() && ClosestConvexResultCallback::needsCollision(proxy);
    }
};
} // namespace

// Bullet's own continuous collision works on convex shapes only, and a body's shape here is a
// compound of its colliders; this does the same clamp for the bodies that ask for it.
void PhysicsBodies::ClampFastMotion() {
    static const btSphereShape sphere(SweepRadius);
    for (RigidBody* b : bodies_) {
        btRigidBody* rb = b->Binding().body.get();
        if (!b->ContinuousCollision() || b->IsKinematic() || !rb || !rb->isActive()) continue;
        const btVector3 from = ToBt(b->Binding().sweepFrom);
        btTransform to = rb->getWorldTransform();
        const btVector3 motion = to.getOrigin() - from;
        if (motion.length2() <= SweepMotion * SweepMotion) continue;
        SweepHit hit(rb, from, to.getOrigin());
        btTransform start(btQuaternion::getIdentity(), from), end(btQuaternion::getIdentity(), to.getOrigin());
        core_.world->convexSweepTest(&sphere, start, end, hit);
        if (!hit.hasHit() || hit.m_closestHitFraction >= 1) continue;
        const btVector3 normal = hit.m_hitNormalWorld;
        to.setOrigin(from + motion * hit.m_closestHitFraction + normal * SweepRadius * 0.5f);
        rb->setWorldTransform(to);
        rb->setInterpolationWorldTransform(to);
        // What carried it into the surface is spent there, as a contact would have stopped it.
        btVector3 v = rb->getLinearVelocity();
        const btScalar into = v.dot(normal);
        if (into < 0) rb->setLinearVelocity(v - normal * into);
    }
}

} // namespace sb
