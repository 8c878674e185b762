#include "platform/physics/Collider.h"

#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "platform/physics/BulletConvert.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"

#include <algorithm>

namespace sb {

Collider::Collider() = default;
Collider::~Collider() = default;

void Collider::Reflect(Fields& f) {
    f("isTrigger", isTrigger);
    f("center", center);
}

void Collider::OnActivate() { PhysicsWorld::Get().AddCollider(*this); }

void Collider::OnDeactivate() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->RemoveCollider(*this);
}

void Collider::ShapeChanged() {
    if (!registered_) return;
    if (PhysicsWorld* w = PhysicsWorld::Current()) {
        w->RemoveCollider(*this);
        w->AddCollider(*this);
    }
}

void Collider::SetTrigger(bool trigger) {
    if (trigger == isTrigger) return;
    isTrigger = trigger;
    ShapeChanged();
}

void Collider::SetCenter(Vec3 c) {
    center = c;
    ShapeChanged();
}

void BoxCollider::Reflect(Fields& f) {
    Collider::Reflect(f);
    f("size", size);
    f.Require(size.x > 0 && size.y > 0 && size.z > 0, "size", "every side of a box must be positive");
}

std::unique_ptr<btCollisionShape> BoxCollider::MakeShape(Vec3 scale) const {
    Vec3 half = glm::abs(size * scale) * 0.5f;
    return std::make_unique<btBoxShape>(ToBt(glm::max(half, Vec3(1e-4f))));
}

void SphereCollider::Reflect(Fields& f) {
    Collider::Reflect(f);
    f("radius", radius);
    f.Require(radius > 0, "radius", "must be positive");
}

std::unique_ptr<btCollisionShape> SphereCollider::MakeShape(Vec3 scale) const {
    Vec3 s = glm::abs(scale);
    return std::make_unique<btSphereShape>(std::max(1e-4f, radius * std::max({s.x, s.y, s.z})));
}

void CapsuleCollider::Reflect(Fields& f) {
    Collider::Reflect(f);
    f("radius", radius);
    f("height", height);
    f("direction", direction);
    f.Require(radius > 0, "radius", "must be positive");
    f.Require(height > 0, "height", "must be positive");
    f.Require(direction >= 0 && direction <= 2, "direction", "must be 0 (x), 1 (y) or 2 (z)");
}

std::unique_ptr<btCollisionShape> CapsuleCollider::MakeShape(Vec3 scale) const {
    Vec3 s = glm::abs(scale);
    const int axis = std::clamp(direction, 0, 2);
    const float along = axis == 0 ? s.x : (axis == 1 ? s.y : s.z);
    const float across = axis == 0 ? std::max(s.y, s.z) : (axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y));
    const float r = std::max(1e-4f, radius * across);
    // A capsule shorter than its two caps is a sphere: the straight part cannot go negative.
    const float straight = std::max(0.0f, height * along - 2 * r);
    switch (axis) {
    case 0: return std::make_unique<btCapsuleShapeX>(r, straight);
    case 2: return std::make_unique<btCapsuleShapeZ>(r, straight);
    default: return std::make_unique<btCapsuleShape>(r, straight);
    }
}

SB_REGISTER_COMPONENT(BoxCollider);
SB_REGISTER_COMPONENT(SphereCollider);
SB_REGISTER_COMPONENT(CapsuleCollider);

} // namespace sb
