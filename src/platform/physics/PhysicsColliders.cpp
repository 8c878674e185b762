#include "platform/physics/PhysicsColliders.h"

#include "platform/physics/BulletCore.h"
#include "platform/physics/PhysicsBinding.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

namespace sb {

namespace {
// Reads the kind the object was created with, which may differ from what the collider's trigger
// flag says now.
bool IsTriggerObject(const btCollisionObject& o) {
    return (o.getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}
} // namespace

PhysicsColliders::PhysicsColliders(BulletCore& core) : core_(core) {
    colliders_.reserve(512);
    parked_.reserve(512);
}

void PhysicsColliders::Add(Collider& c) {
    ColliderBinding& k = c.Binding();
    if (k.registered) return;
    k.registered = true;
    colliders_.push_back(&c);
    core_.dirty = true;
}

// Leaves any standalone object parked rather than destroyed, so a later Add can bring it back;
// Forget is what frees it. The registered flag guarantees that find succeeds before erase uses its
// result.
void PhysicsColliders::Remove(Collider& c) {
    ColliderBinding& k = c.Binding();
    if (!k.registered) return;
    Detach(c);
    colliders_.erase(std::find(colliders_.begin(), colliders_.end(), &c));
    k.registered = false;
}

// Detaching is enough: it clears what Attach tests, so the next AttachAll places the collider
// afresh with its current settings.
void PhysicsColliders::Changed(Collider& c) { Detach(c); }

void PhysicsColliders::Forget(Collider& c) {
    Remove(c);
    RemoveStandalone(c);
    // A compound may still point at this collider's shape even though Remove took it out of the
    // body's solids, so it has to go before the shape dies with the component.
    if (RigidBody* b = c.Binding().compoundOf) core_.DropCompound(b->Binding());
}

void PhysicsColliders::ReleaseAll() {
    for (Collider* c : colliders_) {
        RemoveStandalone(*c);
        ColliderBinding& k = c->Binding();
        k.registered = false;
        k.body = nullptr;
        k.compoundIndex = -1;
    }
    while (!parked_.empty()) RemoveStandalone(*parked_.back());
}

void PhysicsColliders::AddStandalone(Collider& c) {
    ColliderBinding& k = c.Binding();
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(k.shape.get());
    obj->setUserPointer(&c);
    obj->setUserIndex(StandaloneTag);
    int flags = 0;
    if (c.IsTrigger()) {
        // Triggers move with their entity or body and must meet static walls too: kinematic.
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_KINEMATIC_OBJECT;
        obj->setActivationState(DISABLE_DEACTIVATION);
    } else {
        flags |= btCollisionObject::CF_STATIC_OBJECT;
    }
    obj->setCollisionFlags(flags);
    obj->setWorldTransform(ColliderWorld(c));
    k.syncedWorldVersion = ~0ull;
    int group = 0, mask = 0;
    core_.FilterFor(c.GetEntity(), group, mask);
    core_.world->addCollisionObject(obj.get(), group, mask);
    k.standalone = std::move(obj);
}

void PhysicsColliders::RemoveStandalone(Collider& c) {
    ColliderBinding& k = c.Binding();
    if (!k.standalone) return;
    // The world holds a raw pointer, so the object leaves it before being freed.
    core_.world->removeCollisionObject(k.standalone.get());
    k.standalone.reset();
    if (k.parked) {
        std::erase(parked_, &c);
        k.parked = false;
    }
}

// Like a parked body: the object stays in the world with no filter, so coming back allocates nothing.
void PhysicsColliders::ParkStandalone(Collider& c) {
    ColliderBinding& k = c.Binding();
    core_.Hide(*k.standalone);
    k.parked = true;
    parked_.push_back(&c);
}

void PhysicsColliders::UnparkStandalone(Collider& c) {
    ColliderBinding& k = c.Binding();
    btCollisionObject& o = *k.standalone;
    o.setWorldTransform(ColliderWorld(c));
    o.setInterpolationWorldTransform(o.getWorldTransform());
    k.syncedWorldVersion = ~0ull;
    core_.Reveal(o, c.GetEntity());
    std::erase(parked_, &c);
    k.parked = false;
}

// The shape is kept while its numbers stay the same; a new size or world scale builds a new one,
// after taking the old one out of every Bullet object that points at it.
void PhysicsColliders::EnsureShape(Collider& c) {
    ColliderBinding& k = c.Binding();
    const Vec3 scale = c.GetTransform().WorldScale();
    const Collider::ShapeKey key = c.KeyFor(scale);
    if (k.shape && key == k.shapeKey) return;
    // Dropped before the new shape is made, since assigning k.shape below frees the old one the
    // compound points at.
    if (k.compoundOf) core_.DropCompound(k.compoundOf->Binding());
    std::unique_ptr<btCollisionShape> shape = c.MakeShape(scale);
    if (k.standalone) k.standalone->setCollisionShape(shape.get()); // parked: it has no pairs
    k.shape = std::move(shape);
    k.shapeKey = key;
}

// Undoes either kind of attachment and can be called again without harm. Setting body to null and
// compoundIndex to -1, with any standalone parked, is exactly the state Attach takes as not
// attached.
void PhysicsColliders::Detach(Collider& c) {
    ColliderBinding& k = c.Binding();
    if (k.standalone && !k.parked) ParkStandalone(c);
    if (RigidBody* owner = k.body) {
        BodyBinding& b = owner->Binding();
        // Both lists are searched instead of asking IsTrigger, because a flag that has just
        // changed would name the wrong one.
        std::erase(b.triggers, &c);
        if (std::find(b.solids.begin(), b.solids.end(), &c) != b.solids.end()) {
            std::erase(b.solids, &c);
            // The compound still holds this collider's shape, which stays alive (compoundOf
            // guards it); the body is rebuilt at the next reconcile, before anything reads it.
            b.shapeDirty = true;
        }
        k.body = nullptr;
    }
    k.compoundIndex = -1;
    core_.dirty = true;
}

void PhysicsColliders::AttachAll() {
    for (size_t i = 0; i < colliders_.size(); ++i) Attach(*colliders_[i]);
}

void PhysicsColliders::Attach(Collider& c) {
    ColliderBinding& k = c.Binding();
    RigidBody* owner = nullptr;
    // The nearest body wins, starting with the collider's own entity. A RigidBody component
    // without a Bullet body is passed over and the search goes on upwards.
    for (Entity* e = &c.GetEntity(); e && !owner; e = e->Parent()) {
        RigidBody* rb = e->GetComponent<RigidBody>();
        if (rb && rb->Binding().body) owner = rb;
    }
    // Attached right means the same owner and a live place: an unparked standalone or a slot in
    // the solids. This keeps AttachAll cheap for colliders nothing has happened to.
    const bool attachedRight = k.body == owner && ((k.standalone && !k.parked) || k.compoundIndex >= 0);
    if (attachedRight) return;
    Detach(c);
    EnsureShape(c);
    k.body = owner;
    if (owner && !c.IsTrigger()) {
        BodyBinding& b = owner->Binding();
        b.solids.push_back(&c);
        // The index is the position in solids, so the third solid gets 2. A parked standalone from
        // earlier stays parked beside it.
        k.compoundIndex = static_cast<int>(b.solids.size()) - 1;
        b.shapeDirty = true;
    } else {
        if (owner) owner->Binding().triggers.push_back(&c);
        // Collision flags are set only at creation, so a parked object is reused only if its kind
        // still matches; otherwise it is replaced by a new one.
        if (k.standalone && IsTriggerObject(*k.standalone) == c.IsTrigger()) {
            UnparkStandalone(c);
        } else {
            RemoveStandalone(c);
            AddStandalone(c);
        }
    }
}

// Only standalones whose transform (or an ancestor) or center changed since they were last
// checked are looked at: the others' placements are the ones they would get again.
void PhysicsColliders::SyncStandalones() {
    for (Collider* c : colliders_) {
        ColliderBinding& k = c->Binding();
        btCollisionObject* o = k.standalone.get();
        if (!o || k.parked) continue;
        const Transform& t = c->GetTransform();
        const auto center = std::bit_cast<std::array<uint32_t, 3>>(c->Center());
        if (t.WorldVersion() == k.syncedWorldVersion && center == k.syncedCenter) continue;
        const btTransform now = ColliderWorld(*c);
        k.syncedWorldVersion = t.WorldVersion();
        k.syncedCenter = center;
        if (now.getOrigin() == o->getWorldTransform().getOrigin() &&
            now.getRotation() == o->getWorldTransform().getRotation())
            continue;
        o->setWorldTransform(now);
        if (o->isStaticObject()) core_.world->updateSingleAabb(o);
    }
}

} // namespace sb
