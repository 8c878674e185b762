#pragma once
#include "platform/Component.h"
#include "platform/math/Math.h"
#include "platform/physics/PhysicsTypes.h"

#include <memory>
#include <vector>

class btRigidBody;
class btCompoundShape;

namespace sb {

class Collider;
class PhysicsWorld;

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
    void SetDrag(float d) { drag = d; }
    float AngularDrag() const { return angularDrag; }
    void SetAngularDrag(float d) { angularDrag = d; }
    bool UseGravity() const { return useGravity; }
    void SetUseGravity(bool on);
    bool IsKinematic() const { return isKinematic; }
    bool ContinuousCollision() const { return continuousCollision; }
    void SetContinuousCollision(bool on) { continuousCollision = on; }
    void SetKinematic(bool kinematic);
    const RigidbodyConstraints& Constraints() const { return constraints; }
    void SetConstraints(const RigidbodyConstraints& c);

    Vec3 Velocity() const;
    void SetVelocity(Vec3 v);
    Vec3 AngularVelocity() const; // radians per second
    void SetAngularVelocity(Vec3 w);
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

    bool IsSleeping() const;
    void WakeUp();
    void Sleep();

    void Reflect(Fields& f) override;

    // The solid colliders that make up this body's shape, in compound order.
    const std::vector<Collider*>& SolidColliders() const { return solids_; }

    // Placement before and after the last physics step, for smooth rendering between steps.
    Vec3 PreviousPosition() const { return previousPosition_; }
    Quat PreviousRotation() const { return previousRotation_; }

protected:
    void OnActivate() override;
    void OnDeactivate() override;

private:
    friend class PhysicsWorld;
    Vec3 sweepFrom_{0}; // where a continuous body stood before the step
    friend class Collider;

    void ApplyMotionSettings();
    void RebuildShape();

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

    std::unique_ptr<btRigidBody> body_;       // while active
    std::unique_ptr<btRigidBody> parkedBody_; // while inactive: still in the world, filtered out
    std::unique_ptr<btCompoundShape> compound_;
    std::vector<Collider*> solids_;            // compound child i is solids_[i] once rebuilt
    std::vector<Collider*> compoundColliders_; // whose shapes the compound holds now, in child order
    std::vector<Collider*> triggers_;
    bool shapeDirty_ = true;
    uint64_t writtenVersion_ = ~0ull; // transform version right after the step wrote it
    Vec3 pendingVelocity_{0};
    Vec3 pendingAngular_{0};
    Vec3 stepStartVelocity_{0}; // contacts report the approach speed, before the solver's response
    Vec3 previousPosition_{0};
    Quat previousRotation_{1, 0, 0, 0};
};

} // namespace sb
