/*
 * Turns authored collider sizes into Bullet shapes and tells the physics world when a collider
 * comes, goes or changes. Reflect exposes the fields and checks their ranges, while the setters
 * report through ShapeChanged, which stays silent until the collider is registered. KeyFor boils
 * size and world scale down to four floats and MakeShape builds from that key alone, so equal keys
 * mean equal shapes.
 */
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
// A deactivated collider keeps its Bullet objects parked in the world; they go with it.
Collider::~Collider() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->ForgetCollider(*this);
}

void Collider::Reflect(Fields& f) {
    f("isTrigger", isTrigger);
    f("center", center);
    f.RequireWithinWorld(center, "center");
}

namespace {
// Sizes of a shape: positive, and no larger than the world positions are kept in.
bool SaneSize(float v) { return v > 0 && v <= Fields::MaxCoordinate; }
constexpr const char* SizeRule = "must be positive and at most 100000";
} // namespace

void Collider::OnActivate() { PhysicsWorld::Get().AddCollider(*this); }

void Collider::OnDeactivate() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->RemoveCollider(*this);
}

void Collider::ShapeChanged() {
    if (!binding_.registered) return;
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->ColliderChanged(*this);
}

void Collider::SetTrigger(bool trigger) {
    if (trigger == isTrigger) return;
    isTrigger = trigger;
    ShapeChanged();
}

void Collider::SetCenter(Vec3 c) {
    // KeyFor does not read the center, so moving it changes the placement but not the key.
    center = c;
    ShapeChanged();
}

void BoxCollider::Reflect(Fields& f) {
    Collider::Reflect(f);
    f("size", size);
    f.Require(SaneSize(size.x) && SaneSize(size.y) && SaneSize(size.z), "size",
              "every side of a box must be positive and at most 100000");
}

Collider::ShapeKey BoxCollider::KeyFor(Vec3 scale) const {
    // Bullet boxes take half extents. Size (2, 1, 1) at scale (-3, 1, 0) gives (3, 0.5, 0.0001): a
    // mirrored scale loses its sign and a flattened side keeps a sliver of thickness.
    const Vec3 half = glm::max(glm::abs(size * scale) * 0.5f, Vec3(1e-4f));
    // The last number tells the kinds apart: 0 box, 1 sphere, 2 capsule.
    return {half.x, half.y, half.z, 0};
}

std::unique_ptr<btCollisionShape> BoxCollider::MakeShape(Vec3 scale) const {
    const ShapeKey k = KeyFor(scale);
    return std::make_unique<btBoxShape>(btVector3(k[0], k[1], k[2]));
}

void SphereCollider::Reflect(Fields& f) {
    Collider::Reflect(f);
    f("radius", radius);
    f.Require(SaneSize(radius), "radius", SizeRule);
}

Collider::ShapeKey SphereCollider::KeyFor(Vec3 scale) const {
    const Vec3 s = glm::abs(scale);
    // A sphere cannot be stretched, so the largest scale wins: radius 0.5 at scale (1, 3, 2)
    // becomes 1.5.
    return {std::max(1e-4f, radius * std::max({s.x, s.y, s.z})), 0, 0, 1};
}

std::unique_ptr<btCollisionShape> SphereCollider::MakeShape(Vec3 scale) const {
    return std::make_unique<btSphereShape>(KeyFor(scale)[0]);
}

void CapsuleCollider::Reflect(Fields& f) {
    Collider::Reflect(f);
    f("radius", radius);
    f("height", height);
    f("direction", direction);
    f.Require(SaneSize(radius), "radius", SizeRule);
    f.Require(SaneSize(height), "height", SizeRule);
    f.Require(direction >= 0 && direction <= 2, "direction", "must be 0 (x), 1 (y) or 2 (z)");
}

Collider::ShapeKey CapsuleCollider::KeyFor(Vec3 scale) const {
    Vec3 s = glm::abs(scale);
    // direction is a public field, so it can be set without passing Reflect's check.
    const int axis = std::clamp(direction, 0, 2);
    const float along = axis == 0 ? s.x : (axis == 1 ? s.y : s.z);
    const float across = axis == 0 ? std::max(s.y, s.z) : (axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y));
    const float r = std::max(1e-4f, radius * across);
    // A capsule shorter than its two caps is a sphere: the straight part cannot go negative.
    const float straight = std::max(0.0f, height * along - 2 * r);
    // Radius 0.5 and height 2 along y at scale (1, 2, 1) give r 0.5 and straight 4 - 1 = 3.
    return {r, straight, static_cast<float>(axis), 2};
}

std::unique_ptr<btCollisionShape> CapsuleCollider::MakeShape(Vec3 scale) const {
    const ShapeKey k = KeyFor(scale);
    // Bullet's capsule height leaves out the caps, and its plain capsule stands along y.
    switch (static_cast<int>(k[2])) {
    case 0: return std::make_unique<btCapsuleShapeX>(k[0], k[1]);
    case 2: return std::make_unique<btCapsuleShapeZ>(k[0], k[1]);
    default: return std::make_unique<btCapsuleShape>(k[0], k[1]);
    }
}

SB_REGISTER_COMPONENT(BoxCollider);
SB_REGISTER_COMPONENT(SphereCollider);
SB_REGISTER_COMPONENT(CapsuleCollider);

} // namespace sb
