/*
 * Supplies the joint fields and builds the Bullet constraint for each kind of joint. Activation
 * only hands the joint to the physics world, which calls Make later, once the bodies it needs
 * exist, with frames already turned to the joint's axis. A null other body ties the joint to the
 * world.
 */
#include "platform/physics/Joint.h"

#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "platform/physics/BulletConvert.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"

namespace sb {

Joint::Joint() = default;
Joint::~Joint() = default;

void Joint::Reflect(Fields& f) {
    f("connectedBody", connectedBody);
    f("anchor", anchor);
    f("axis", axis);
    // A zero axis gives no direction to line the frames up with.
    f.Require(math::SqrMagnitude(axis) > 0, "axis", "must not be zero");
}

void Joint::OnActivate() { PhysicsWorld::Get().AddJoint(*this); }

void Joint::OnDeactivate() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->RemoveJoint(*this);
}

void ConeTwistJoint::Reflect(Fields& f) {
    Joint::Reflect(f);
    f("swingSpan1", swingSpan1);
    f("swingSpan2", swingSpan2);
    f("twistSpan", twistSpan);
    f.Require(swingSpan1 >= 0 && swingSpan2 >= 0 && twistSpan >= 0, "swingSpan1", "spans must not be negative");
}

std::unique_ptr<btTypedConstraint> ConeTwistJoint::Make(btRigidBody& own, btRigidBody* other, const btTransform& frameA,
                                                        const btTransform& frameB) const {
    std::unique_ptr<btConeTwistConstraint> c =
        other ? std::make_unique<btConeTwistConstraint>(own, *other, frameA, frameB)
              : std::make_unique<btConeTwistConstraint>(own, frameA);
    const float toRad = math::kDegToRad;
    // Spans reach to either side of the rest pose: 45 degrees becomes about 0.785 radians each
    // way. The last three numbers are softness, bias and relaxation.
    c->setLimit(swingSpan1 * toRad, swingSpan2 * toRad, twistSpan * toRad, 0.9f, 0.3f, 1.0f);
    return c;
}

void HingeJoint::Reflect(Fields& f) {
    Joint::Reflect(f);
    f("lowerLimit", lowerLimit);
    f("upperLimit", upperLimit);
    // Equal limits pass and lock the hinge; Bullet reads a lower limit above the upper one as no
    // limit.
    f.Require(lowerLimit <= upperLimit, "upperLimit", "must not be below lowerLimit");
}

std::unique_ptr<btTypedConstraint> HingeJoint::Make(btRigidBody& own, btRigidBody* other, const btTransform& frameA,
                                                    const btTransform& frameB) const {
    std::unique_ptr<btHingeConstraint> c = other ? std::make_unique<btHingeConstraint>(own, *other, frameA, frameB)
                                                 : std::make_unique<btHingeConstraint>(own, frameA);
    c->setLimit(lowerLimit * math::kDegToRad, upperLimit * math::kDegToRad, 0.9f, 0.3f, 1.0f);
    return c;
}

std::unique_ptr<btTypedConstraint> FixedJoint::Make(btRigidBody& own, btRigidBody* other, const btTransform& frameA,
                                                    const btTransform& frameB) const {
    if (other) return std::make_unique<btFixedConstraint>(own, *other, frameA, frameB);
    // Bullet's shared fixed body stands in for the world; without another body, frameB arrives in
    // world space to match it.
    return std::make_unique<btFixedConstraint>(own, btTypedConstraint::getFixedBody(), frameA, frameB);
}

SB_REGISTER_COMPONENT(ConeTwistJoint);
SB_REGISTER_COMPONENT(HingeJoint);
SB_REGISTER_COMPONENT(FixedJoint);

} // namespace sb
