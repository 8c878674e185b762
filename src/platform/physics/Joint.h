#pragma once
#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/math/Math.h"
#include "platform/physics/PhysicsBinding.h"

#include <memory>

class btRigidBody;
class btTypedConstraint;
class btTransform;

namespace sb {

class RigidBody;

// Links this entity's body to `connectedBody` (or to the world when that is empty). The anchor and
// axis are in this body's local frame; the pose the two bodies have when the joint is made is its
// rest pose. Bodies joined by a joint do not collide with each other.
class Joint : public Component {
public:
    Joint();
    ~Joint() override;
    Ref<RigidBody> connectedBody;
    Vec3 anchor{0};
    Vec3 axis{1, 0, 0};

    void Reflect(Fields& f) override;
    // Builds the Bullet constraint between the two bodies. Called while the world is rebuilt: it
    // only computes (see the contract in PhysicsWorld.h).
    virtual std::unique_ptr<btTypedConstraint> Make(btRigidBody& own, btRigidBody* other, const btTransform& frameA,
                                                    const btTransform& frameB) const = 0;

    // The physics world's record of this joint (see PhysicsBinding.h): only the physics layer
    // touches it.
    JointBinding& Binding() { return binding_; }

protected:
    void OnActivate() override;
    void OnDeactivate() override;

private:
    JointBinding binding_;
};

// A ball joint with a cone of swing about the axis and a limited twist around it (shoulders, hips).
class ConeTwistJoint final : public Joint {
public:
    float swingSpan1 = 45; // degrees
    float swingSpan2 = 45;
    float twistSpan = 30;
    void Reflect(Fields& f) override;
    std::unique_ptr<btTypedConstraint> Make(btRigidBody& own, btRigidBody* other, const btTransform& frameA,
                                            const btTransform& frameB) const override;
};

// Turns about the axis only, between two angles (knees, elbows).
class HingeJoint final : public Joint {
public:
    float lowerLimit = -90; // degrees
    float upperLimit = 90;
    void Reflect(Fields& f) override;
    std::unique_ptr<btTypedConstraint> Make(btRigidBody& own, btRigidBody* other, const btTransform& frameA,
                                            const btTransform& frameB) const override;
};

class FixedJoint final : public Joint {
public:
    std::unique_ptr<btTypedConstraint> Make(btRigidBody& own, btRigidBody* other, const btTransform& frameA,
                                            const btTransform& frameB) const override;
};

} // namespace sb
