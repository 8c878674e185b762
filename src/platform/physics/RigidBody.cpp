/*
 * Keeps the authored settings of a body and passes them to its Bullet body once there is one.
 * Activation registers the component with the physics world, while deactivation and destruction
 * tell that world only if it still exists. Until a Bullet body exists, linear velocity collects in
 * the binding's pendingVelocity. Afterwards, setters and forces act on Bullet directly and wake
 * the body, since a sleeping one would not respond. Frozen axes are factors of 0 that mask
 * velocities as well as forces.
 */
#include "platform/physics/RigidBody.h"

#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "platform/physics/BulletConvert.h"
#include "platform/physics/PhysicsWorld.h"

#include <cstring>

namespace sb {

RigidBody::RigidBody() = default;
// A deactivated body stays parked in the world; it leaves with the component.
RigidBody::~RigidBody() {
    // Current() may be null, for instance after the world is gone. Get() would create a new world
    // just to forget a body.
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
    // Zero, negative and NaN masses all become 1e-7, because Bullet treats mass 0 as immovable and
    // AddForce divides by the mass. SetMass(-2) therefore stores 1e-7.
    mass = m > 0 ? m : 1e-7f;
    if (PhysicsWorld* w = PhysicsWorld::Current(); w && binding_.body) w->RefreshBody(*this);
}

void RigidBody::SetUseGravity(bool on) {
    useGravity = on;
    ApplyMotionSettings();
}

void RigidBody::SetKinematic(bool kinematic) {
    if (kinematic == isKinematic) return;
    isKinematic = kinematic;
    // Bullet sorts static, kinematic and dynamic objects differently; it must see the body anew.
    if (PhysicsWorld* w = PhysicsWorld::Current(); w && binding_.body) w->RefreshBody(*this);
}


namespace {
// Gives 1 for a free axis and 0 for a frozen one: freezing only Y yields (1, 0, 1). Multiplying by
// it drops the frozen parts and leaves the others unchanged.
btVector3 LinearFactor(const RigidbodyConstraints& c) {
    return {c.freezePositionX ? 0.f : 1.f, c.freezePositionY ? 0.f : 1.f, c.freezePositionZ ? 0.f : 1.f};
}
btVector3 AngularFactor(const RigidbodyConstraints& c) {
    return {c.freezeRotationX ? 0.f : 1.f, c.freezeRotationY ? 0.f : 1.f, c.freezeRotationZ ? 0.f : 1.f};
}
} // namespace

void RigidBody::SetConstraints(const RigidbodyConstraints& c) {
    constraints = c;
    // Has to come before the forces are re-applied below, since it installs the new factors they
    // pass through.
    ApplyMotionSettings();
    // A frozen axis stays where it is. Bullet's factors only scale what forces and contacts add
    // later, so speed already on the axis (or a push still waiting for the step) would carry the
    // body on along it, past the contacts that can no longer stop it: a body frozen in height
    // while falling would fall through the floor for ever.
    const btVector3 linear = LinearFactor(c), angular = AngularFactor(c);
    auto mask = [](Vec3 v, const btVector3& f) { return Vec3(v.x * f.x(), v.y * f.y(), v.z * f.z()); };
    // Done with or without a Bullet body. With Y frozen, a waiting velocity of (3, -5, 2) becomes
    // (3, 0, 2).
    binding_.pendingVelocity = mask(binding_.pendingVelocity, linear);
    if (btRigidBody* rb = binding_.body.get()) {
        rb->setLinearVelocity(rb->getLinearVelocity() * linear);
        rb->setAngularVelocity(rb->getAngularVelocity() * angular);
        // Re-applied through the new factors, which drop the frozen parts.
        const btVector3 force = rb->getTotalForce(), torque = rb->getTotalTorque();
        // The totals were copied beforehand because clearForces zeroes the originals. Without
        // clearing, the re-applied force would be added to the old one and count twice.
        rb->clearForces();
        rb->applyCentralForce(force);
        rb->applyTorque(torque);
    }
}

// Does nothing until the Bullet body exists; the stored fields keep the settings until then.
void RigidBody::ApplyMotionSettings() {
    btRigidBody* rb = binding_.body.get();
    if (!rb) return;
    rb->setLinearFactor(LinearFactor(constraints));
    rb->setAngularFactor(AngularFactor(constraints));
    rb->setDamping(0, 0); // drag is applied by the world in the engine's own terms
    if (useGravity && !isKinematic) {
        // While this flag is set, Bullet leaves the body's own gravity alone, both when the body
        // is added to the world and when the world's gravity changes. The zero set in the other
        // branch would otherwise be overwritten.
        rb->setFlags(rb->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        if (PhysicsWorld* w = PhysicsWorld::Current()) rb->setGravity(ToBt(w->Gravity()));
    } else {
        rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rb->setGravity(btVector3(0, 0, 0));
    }
    // A body asleep in mid-air or on a floor would otherwise not notice new gravity or freed axes.
    // Passing true wakes kinematic bodies too.
    rb->activate(true);
}

Vec3 RigidBody::Velocity() const {
    return binding_.body ? FromBt(binding_.body->getLinearVelocity()) : binding_.pendingVelocity;
}

void RigidBody::SetVelocity(Vec3 v) {
    if (!binding_.body) {
        binding_.pendingVelocity = v;
        return;
    }
    // A kinematic body follows its entity, so a written velocity is ignored.
    if (isKinematic) return;
    // Frozen axes stay frozen even when game code writes a velocity along them.
    binding_.body->setLinearVelocity(ToBt(v) * LinearFactor(constraints));
    binding_.body->activate(true);
}

// Only the accumulated force is looked at: impulses and velocity changes alter the velocity at
// once and leave nothing waiting. Forces that cancel out, such as +10 and -10 on one axis, count
// as none.
bool RigidBody::HasPendingForce() const { return binding_.body && !binding_.body->getTotalForce().fuzzyZero(); }

void RigidBody::AddForce(Vec3 force, ForceMode mode) {
    if (isKinematic) return;
    if (!binding_.body) {
        // Without a body only the instant modes leave a trace: an impulse of 10 on mass 2 adds 5
        // to the waiting velocity. Force and Acceleration need a step's duration to become
        // velocity, so they are dropped.
        if (mode == ForceMode::Impulse) binding_.pendingVelocity += force / mass;
        if (mode == ForceMode::VelocityChange) binding_.pendingVelocity += force;
        return;
    }
    const btVector3 f = ToBt(force);
    switch (mode) {
    case ForceMode::Force: binding_.body->applyCentralForce(f); break;
    // Bullet divides by the mass when it integrates, so multiplying here makes the result
    // independent of it.
    case ForceMode::Acceleration: binding_.body->applyCentralForce(f * mass); break;
    case ForceMode::Impulse: binding_.body->applyCentralImpulse(f); break;
    case ForceMode::VelocityChange:
        // setLinearVelocity bypasses the linear factor, unlike the force and impulse calls, so
        // frozen axes are masked by hand.
        binding_.body->setLinearVelocity(binding_.body->getLinearVelocity() + f * LinearFactor(constraints));
        break;
    }
    binding_.body->activate(true);
}

void RigidBody::AddTorque(Vec3 torque, ForceMode mode) {
    // There is no waiting spin to match pendingVelocity, so torque before the body exists has no
    // effect.
    if (isKinematic || !binding_.body) return;
    const btVector3 t = ToBt(torque);
    switch (mode) {
    case ForceMode::Force: binding_.body->applyTorque(t); break;
    // Inverting the inverse inertia gives the world-space inertia. Times the wanted angular
    // acceleration, that is the torque which produces it.
    case ForceMode::Acceleration: binding_.body->applyTorque(binding_.body->getInvInertiaTensorWorld().inverse() * t); break;
    case ForceMode::Impulse: binding_.body->applyTorqueImpulse(t); break;
    case ForceMode::VelocityChange:
        binding_.body->setAngularVelocity(binding_.body->getAngularVelocity() + t * AngularFactor(constraints));
        break;
    }
    binding_.body->activate(true);
}

namespace {
static_assert(sizeof(btTransform) == sizeof(BodyBinding::stepStartPlacement), "the kept placement holds a btTransform");

// Converts the raw placement kept from the step's start only when someone asks for it, then clears
// the flag so that later calls reuse the result. It writes through a const reference, so these
// fields have to be mutable.
void SettlePrevious(const BodyBinding& k) {
    if (!k.stepStartPending) return;
    btTransform t;
    // Copying bytes into a local works whatever the alignment of the stored array, which a cast to
    // btTransform would depend on. The assertion above guards the size.
    std::memcpy(static_cast<void*>(&t), k.stepStartPlacement.data(), sizeof t);
    k.previousPosition = FromBt(t.getOrigin());
    k.previousRotation = FromBt(t.getRotation());
    k.stepStartPending = false;
}
} // namespace

Vec3 RigidBody::PreviousPosition() const {
    SettlePrevious(binding_);
    return binding_.previousPosition;
}

Quat RigidBody::PreviousRotation() const {
    SettlePrevious(binding_);
    return binding_.previousRotation;
}

Vec3 RigidBody::Position() const { return GetTransform().Position(); }
Quat RigidBody::Rotation() const { return GetTransform().Rotation(); }

void RigidBody::SetPosition(Vec3 p) {
    GetTransform().SetPosition(p);
    if (binding_.body) {
        // Starting from the current transform keeps the rotation.
        btTransform t = binding_.body->getWorldTransform();
        t.setOrigin(ToBt(p));
        binding_.body->setWorldTransform(t);
        // Bullet measures kinematic motion against this second transform, so it jumps along; left
        // behind, the teleport could be read as speed.
        binding_.body->setInterpolationWorldTransform(t);
        binding_.body->activate(true);
        // Read after the transform was set above, so it records the version this teleport
        // produced.
        binding_.writtenVersion = GetTransform().Version();
        binding_.pushedWorldVersion = ~0ull;
    }
}

SB_REGISTER_COMPONENT(RigidBody);

} // namespace sb
