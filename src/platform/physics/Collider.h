#pragma once
#include "platform/Component.h"
#include "platform/math/Math.h"
#include "platform/physics/PhysicsBinding.h"

#include <array>
#include <memory>

class btCollisionShape;

namespace sb {

class RigidBody;

// Base of the box, sphere and capsule colliders. A solid collider on a body's entity, or on a
// child without a body of its own, becomes part of that body's compound shape. A collider with no
// body above it is static. A trigger never pushes anything: it reports overlaps, and gets a
// collision object of its own that follows its entity.
class Collider : public Component {
public:
    Collider();
    ~Collider() override;

    bool IsTrigger() const { return isTrigger; }
    void SetTrigger(bool trigger);
    Vec3 Center() const { return center; }
    void SetCenter(Vec3 c);

    // The body this collider belongs to (null when static).
    RigidBody* AttachedBody() const { return binding_.body; }

    // The physics world's record of this collider (see PhysicsBinding.h): only the physics layer
    // touches it.
    ColliderBinding& Binding() { return binding_; }
    const ColliderBinding& Binding() const { return binding_; }

    void Reflect(Fields& f) override;

    // Builds the Bullet shape for the collider's size times `scale` (the entity's world scale).
    // Called while the world is rebuilt: it only computes (see the contract in PhysicsWorld.h).
    virtual std::unique_ptr<btCollisionShape> MakeShape(Vec3 scale) const = 0;
    // The numbers MakeShape would build from: equal keys make equal shapes, so a collider that
    // comes back with the same size keeps the shape it had.
    using ShapeKey = std::array<float, 4>;
    virtual ShapeKey KeyFor(Vec3 scale) const = 0;

protected:
    void OnActivate() override;
    void OnDeactivate() override;
    void ShapeChanged();

    bool isTrigger = false;
    Vec3 center{0};

private:
    ColliderBinding binding_;
};

class BoxCollider final : public Collider {
public:
    Vec3 size{1, 1, 1};
    void Reflect(Fields& f) override;
    std::unique_ptr<btCollisionShape> MakeShape(Vec3 scale) const override;
    ShapeKey KeyFor(Vec3 scale) const override;
};

class SphereCollider final : public Collider {
public:
    float radius = 0.5f;
    void Reflect(Fields& f) override;
    std::unique_ptr<btCollisionShape> MakeShape(Vec3 scale) const override;
    ShapeKey KeyFor(Vec3 scale) const override;
};

// Height is the full length including both caps; direction 0, 1, 2 is the x, y or z axis.
class CapsuleCollider final : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;
    void Reflect(Fields& f) override;
    std::unique_ptr<btCollisionShape> MakeShape(Vec3 scale) const override;
    ShapeKey KeyFor(Vec3 scale) const override;
};

} // namespace sb
