#pragma once
#include "platform/Component.h"
#include "platform/math/Math.h"
#include "platform/physics/PhysicsBinding.h"
#include "platform/physics/PhysicsTypes.h"

#include <vector>

namespace sb {

class Collider;

// A body simulated by Bullet. Dynamic bodies write their placement to the entity after each
// step; kinematic bodies follow the entity and report the velocity of their last move. Bullet
// holds kinematic bodies with mass 0; the authored mass comes back when they turn dynamic.
class RigidBody final : public Component {
public:
    RigidBody();
    ~RigidBody() override;

    float Mass() const { return mass; }
    void SetMass(float m);
    float Drag() const { return drag; }
    float AngularDrag() const { return angularDrag; }
    bool UseGravity() const { return useGravity; }
    void SetUseGravity(bool on);
    bool IsKinematic() const { return isKinematic; }
    bool ContinuousCollision() const { return continuousCollision; }
    void SetContinuousCollision(bool on) { continuousCollision = on; }
    void SetKinematic(bool kinematic);
    void SetConstraints(const RigidbodyConstraints& c);

    Vec3 Velocity() const;
    void SetVelocity(Vec3 v);
    float Speed() const { return math::Magnitude(Velocity()); }
    // A force or acceleration added since the last physics step, still to be applied by it.
    bool HasPendingForce() const;

    void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);

    // Where the body is in the simulation (the entity's placement once the step has written it).
    Vec3 Position() const;
    Quat Rotation() const;
    // Teleports the body (and its entity) at once.
    void SetPosition(Vec3 p);

    void Reflect(Fields& f) override;

    // The solid colliders that make up this body's shape, in compound order.
    const std::vector<Collider*>& SolidColliders() const { return binding_.solids; }

    // Placement before and after the last physics step, for smooth rendering between steps.
    Vec3 PreviousPosition() const;
    Quat PreviousRotation() const;

    // Hands the freezes and gravity to the Bullet body; the physics world calls it again when the
    // world's gravity or the body's mode changes.
    void ApplyMotionSettings();

    // The physics world's record of this body (see PhysicsBinding.h): only the physics layer
    // touches it.
    BodyBinding& Binding() { return binding_; }
    const BodyBinding& Binding() const { return binding_; }

protected:
    void OnActivate() override;
    void OnDeactivate() override;

private:
    float mass = 1;
    float drag = 0;
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    // Sweeps a small sphere at the body's origin along each fast step, so a fast body stops at
    // what it would otherwise pass through in one step (a drop at 100 m/s moves 2 m per step).
    // Meant for characters, whose origin is at their feet.
    bool continuousCollision = false;
    RigidbodyConstraints constraints;

    BodyBinding binding_;
};

} // namespace sb
