#include "platform/physics/RigidBody.h"

#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "platform/physics/BulletConvert.h"
#include "platform/physics/PhysicsWorld.h"

namespace sb {

RigidBody::RigidBody() = default;
// A deactivated body stays parked in the world; it leaves with the component.
RigidBody::~RigidBody() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->ForgetBody(*this);
}

void RigidBody::Reflect(Fields& f) {
    f("mass", mass);
    f("drag", drag);
    f("angularDrag", angularDrag);
    f("useGravity", useGravity);
    f("isKinematic", isKinematic);
    f("continuousCollision", continuousCollision);
    f("constraints", constraints);
    f.Require(mass > 0, "mass", "must be positive");
    f.Require(drag >= 0, "drag", "must not be negative");
    f.Require(angularDrag >= 0, "angularDrag", "must not be negative");
}

void RigidBody::OnActivate() { PhysicsWorld::Get().AddBody(*this); }

void RigidBody::OnDeactivate() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->RemoveBody(*this);
}

void RigidBody::SetMass(float m) {
    mass = m > 0 ? m : 1e-7f;
    if (PhysicsWorld* w = PhysicsWorld::Current(); w && body_) w->RefreshBody(*this);
}

void RigidBody::SetUseGravity(bool on) {
    useGravity = on;
    ApplyMotionSettings();
}

void RigidBody::SetKinematic(bool kinematic) {
    if (kinematic == isKinematic) return;
    isKinematic = kinematic;
    // Bullet sorts static, kinematic and dynamic objects differently; it must see the body anew.
    if (PhysicsWorld* w = PhysicsWorld::Current(); w && body_) w->RefreshBody(*this);
}


namespace {
btVector3 LinearFactor(const RigidbodyConstraints& c) {
    return {c.freezePositionX ? 0.f : 1.f, c.freezePositionY ? 0.f : 1.f, c.freezePositionZ ? 0.f : 1.f};
}
btVector3 AngularFactor(const RigidbodyConstraints& c) {
    return {c.freezeRotationX ? 0.f : 1.f, c.freezeRotationY ? 0.f : 1.f, c.freezeRotationZ ? 0.f : 1.f};
}
} // namespace

void RigidBody::SetConstraints(const RigidbodyConstraints& c) {
    constraints = c;
    ApplyMotionSettings();
    // A frozen axis stays where it is. Bullet's factors only scale what forces and contacts add
    // later, so speed already on the axis (or a push still waiting for the step) would carry the
    // body on along it, past the contacts that can no longer stop it: a body frozen in height
    // while falling would fall through the floor for ever.
    const btVector3 linear = LinearFactor(c), angular = AngularFactor(c);
    auto mask = [](Vec3 v, const btVector3& f) { return Vec3(v.x * f.x(), v.y * f.y(), v.z * f.z()); };
    pendingVelocity_ = mask(pendingVelocity_, linear);
    pendingAngular_ = mask(pendingAngular_, angular);
    if (btRigidBody* rb = body_.get()) {
        rb->setLinearVelocity(rb->getLinearVelocity() * linear);
        rb->setAngularVelocity(rb->getAngularVelocity() * angular);
        // Re-applied through the new factors, which drop the frozen parts.
        const btVector3 force = rb->getTotalForce(), torque = rb->getTotalTorque();
        rb->clearForces();
        rb->applyCentralForce(force);
        rb->applyTorque(torque);
    }
}

void RigidBody::ApplyMotionSettings() {
    btRigidBody* rb = body_.get();
    if (!rb) return;
    rb->setLinearFactor(LinearFactor(constraints));
    rb->setAngularFactor(AngularFactor(constraints));
    rb->setDamping(0, 0); // drag is applied by the world in the engine's own terms
    if (useGravity && !isKinematic) {
        rb->setFlags(rb->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        if (PhysicsWorld* w = PhysicsWorld::Current()) rb->setGravity(ToBt(w->Gravity()));
    } else {
        rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rb->setGravity(btVector3(0, 0, 0));
    }
    rb->activate(true);
}

Vec3 RigidBody::Velocity() const { return body_ ? FromBt(body_->getLinearVelocity()) : pendingVelocity_; }
Vec3 RigidBody::AngularVelocity() const { return body_ ? FromBt(body_->getAngularVelocity()) : pendingAngular_; }

void RigidBody::SetVelocity(Vec3 v) {
    if (!body_) {
        pendingVelocity_ = v;
        return;
    }
    if (isKinematic) return;
    // Frozen axes stay frozen even when game code writes a velocity along them.
    body_->setLinearVelocity(ToBt(v) * LinearFactor(constraints));
    body_->activate(true);
}

void RigidBody::SetAngularVelocity(Vec3 w) {
    if (!body_) {
        pendingAngular_ = w;
        return;
    }
    if (isKinematic) return;
    body_->setAngularVelocity(ToBt(w) * AngularFactor(constraints));
    body_->activate(true);
}

bool RigidBody::HasPendingForce() const { return body_ && !body_->getTotalForce().fuzzyZero(); }

void RigidBody::AddForce(Vec3 force, ForceMode mode) {
    if (isKinematic) return;
    if (!body_) {
        if (mode == ForceMode::Impulse) pendingVelocity_ += force / mass;
        if (mode == ForceMode::VelocityChange) pendingVelocity_ += force;
        return;
    }
    const btVector3 f = ToBt(force);
    switch (mode) {
    case ForceMode::Force: body_->applyCentralForce(f); break;
    case ForceMode::Acceleration: body_->applyCentralForce(f * mass); break;
    case ForceMode::Impulse: body_->applyCentralImpulse(f); break;
    case ForceMode::VelocityChange:
        body_->setLinearVelocity(body_->getLinearVelocity() + f * LinearFactor(constraints));
        break;
    }
    body_->activate(true);
}

void RigidBody::AddTorque(Vec3 torque, ForceMode mode) {
    if (isKinematic || !body_) return;
    const btVector3 t = ToBt(torque);
    switch (mode) {
    case ForceMode::Force: body_->applyTorque(t); break;
    case ForceMode::Acceleration: body_->applyTorque(body_->getInvInertiaTensorWorld().inverse() * t); break;
    case ForceMode::Impulse: body_->applyTorqueImpulse(t); break;
    case ForceMode::VelocityChange:
        body_->setAngularVelocity(body_->getAngularVelocity() + t * AngularFactor(constraints));
        break;
    }
    body_->activate(true);
}

Vec3 RigidBody::Position() const { return GetTransform().Position(); }
Quat RigidBody::Rotation() const { return GetTransform().Rotation(); }

void RigidBody::SetPosition(Vec3 p) {
    GetTransform().SetPosition(p);
    if (body_) {
        btTransform t = body_->getWorldTransform();
        t.setOrigin(ToBt(p));
        body_->setWorldTransform(t);
        body_->setInterpolationWorldTransform(t);
        body_->activate(true);
        writtenVersion_ = GetTransform().Version();
    }
}

bool RigidBody::IsSleeping() const { return body_ && body_->getActivationState() == ISLAND_SLEEPING; }
void RigidBody::WakeUp() {
    if (body_) body_->activate(true);
}
void RigidBody::Sleep() {
    if (body_ && !isKinematic) {
        body_->setLinearVelocity(btVector3(0, 0, 0));
        body_->setAngularVelocity(btVector3(0, 0, 0));
        body_->setActivationState(ISLAND_SLEEPING);
    }
}

SB_REGISTER_COMPONENT(RigidBody);

} // namespace sb
