#include "platform/physics/PhysicsWorld.h"

#include "platform/Engine.h"
#include "platform/Entity.h"
#include "platform/physics/BulletConvert.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/RigidBody.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>

namespace sb {

namespace {

PhysicsWorld* gWorld = nullptr;

// Bullet takes its memory through btAlignedAlloc, past operator new, and its narrowphase takes
// and frees small blocks whenever two objects start or stop touching (a compound's child
// algorithms and manifolds), which in a battle is every few frames. Small blocks therefore come
// from slabs of one size class each and go back to their class's free list, so once the slabs
// have grown to the battle's peak a step touches the heap no more. Larger blocks, and blocks
// taken before this hook was installed, go to malloc and free as with Bullet's own default.
// Slabs are kept for the process. Counting the heap blocks taken here lets tests and benchmarks
// prove that Bullet's side of a warm step allocates nothing either.
std::atomic<uint64_t> gBulletAllocations{0};

class BulletBlockPool {
public:
    void* Allocate(size_t size) {
        const int c = ClassOf(size);
        if (c < 0) return Heap(size);
        std::lock_guard lock(mutex_);
        if (!free_[c]) AddSlab(c);
        if (!free_[c]) return nullptr;
        FreeBlock* b = free_[c];
        free_[c] = b->next;
        return b;
    }
    void Free(void* p) {
        if (!p) return;
        std::lock_guard lock(mutex_);
        const int c = ClassOfBlock(p);
        if (c < 0) {
            std::free(p);
            return;
        }
        auto* b = static_cast<FreeBlock*>(p);
        b->next = free_[c];
        free_[c] = b;
    }

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    struct Slab {
        uintptr_t begin, end;
        int sizeClass;
    };
    static constexpr int Classes = 9; // 16 bytes to 4 KiB
    static constexpr size_t SlabBytes = 256 * 1024;
    static constexpr size_t MaxSlabs = 4096;

    static size_t ClassBytes(int c) { return size_t(16) << c; }
    static int ClassOf(size_t size) {
        for (int c = 0; c < Classes; ++c)
            if (size <= ClassBytes(c)) return c;
        return -1;
    }
    static void* Heap(size_t size) {
        gBulletAllocations.fetch_add(1, std::memory_order_relaxed);
        return std::malloc(size);
    }
    void AddSlab(int c) {
        if (slabCount_ == MaxSlabs) return;
        auto* mem = static_cast<unsigned char*>(Heap(SlabBytes));
        if (!mem) return;
        const size_t bytes = ClassBytes(c);
        for (size_t off = 0; off + bytes <= SlabBytes; off += bytes) {
            auto* b = reinterpret_cast<FreeBlock*>(mem + off);
            b->next = free_[c];
            free_[c] = b;
        }
        // Kept sorted by address for the lookup on free.
        const Slab slab{reinterpret_cast<uintptr_t>(mem), reinterpret_cast<uintptr_t>(mem) + SlabBytes, c};
        size_t i = slabCount_++;
        for (; i > 0 && slabs_[i - 1].begin > slab.begin; --i) slabs_[i] = slabs_[i - 1];
        slabs_[i] = slab;
    }
    int ClassOfBlock(void* p) const {
        const auto a = reinterpret_cast<uintptr_t>(p);
        size_t lo = 0, hi = slabCount_;
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            if (a < slabs_[mid].begin) hi = mid;
            else if (a >= slabs_[mid].end) lo = mid + 1;
            else return slabs_[mid].sizeClass;
        }
        return -1;
    }

    std::mutex mutex_;
    std::array<FreeBlock*, Classes> free_{};
    std::array<Slab, MaxSlabs> slabs_{};
    size_t slabCount_ = 0;
};

BulletBlockPool& BlockPool() {
    static BulletBlockPool* pool = new BulletBlockPool; // never destroyed: Bullet frees at exit too
    return *pool;
}
void* PooledBulletAlloc(size_t size) { return BlockPool().Allocate(size); }
void PooledBulletFree(void* p) { BlockPool().Free(p); }
const bool gBulletCounted = (btAlignedAllocSetCustom(PooledBulletAlloc, PooledBulletFree), true);

// Bullet objects carry what they stand for in their user slots.
constexpr int BodyTag = 1;       // user pointer: RigidBody; compound child i is the body's solids_[i]
constexpr int StandaloneTag = 2; // user pointer: Collider

// How long a body must be calm before it sleeps, in real seconds. Slow motion shrinks the step,
// so the threshold is rescaled every step to keep this in real time.
constexpr float SleepAfterRealSeconds = 1.0f;

uint64_t Id(const Collider* c) { return (static_cast<uint64_t>(c->SlotIndex()) << 32) | c->Generation(); }

Collider* ColliderOf(const btCollisionObject* o, int childIndex) {
    if (o->getUserIndex() == StandaloneTag) return static_cast<Collider*>(o->getUserPointer());
    if (o->getUserIndex() != BodyTag) return nullptr;
    auto* body = static_cast<RigidBody*>(o->getUserPointer());
    const auto& solids = body->SolidColliders();
    if (solids.empty()) return nullptr;
    if (childIndex < 0 || static_cast<size_t>(childIndex) >= solids.size()) return solids.front();
    return solids[static_cast<size_t>(childIndex)];
}

RigidBody* OwnerOf(const btCollisionObject* o) {
    if (o->getUserIndex() == BodyTag) return static_cast<RigidBody*>(o->getUserPointer());
    if (o->getUserIndex() == StandaloneTag) return static_cast<Collider*>(o->getUserPointer())->AttachedBody();
    return nullptr;
}

// Layer matrix first; then pairs that could never report anything are dropped before Bullet
// looks closer: two static objects, two solid non-dynamic objects, or two parts of one body.
struct LayerFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
        if (o0->isStaticObject() && o1->isStaticObject()) return false;
        if (o0->hasContactResponse() && o1->hasContactResponse() && o0->isStaticOrKinematicObject() &&
            o1->isStaticOrKinematicObject())
            return false;
        RigidBody* b0 = OwnerOf(o0);
        return !(b0 && b0 == OwnerOf(o1));
    }
};

btTransform ColliderWorld(const Collider& c) {
    const Transform::WorldPose w = c.GetTransform().World();
    return ToBt(w.position + w.rotation * (c.Center() * w.scale), w.rotation);
}

btTransform EntityWorld(const Transform& t) {
    const Transform::WorldPose w = t.World();
    return ToBt(w.position, w.rotation);
}

// Child placements recomputed from a moved entity differ in the last bits; that is the same child.
bool SamePlacement(const btTransform& a, const btTransform& b) {
    constexpr btScalar eps = 1e-10f;
    if ((a.getOrigin() - b.getOrigin()).length2() > eps) return false;
    for (int r = 0; r < 3; ++r)
        if ((a.getBasis()[r] - b.getBasis()[r]).length2() > eps) return false;
    return true;
}

bool IsTriggerObject(const btCollisionObject& o) {
    return (o.getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

} // namespace

struct PhysicsWorld::RayCollector final : btCollisionWorld::RayResultCallback {
    std::vector<RaycastHit>* hits = nullptr;
    btVector3 from, to;
    float length = 0;
    uint32_t mask = ~0u;
    int ignoreLayer = -1;
    bool hitTriggers = true;

    // Parked objects (of inactive colliders and bodies) have no filter group: rays pass them.
    bool needsCollision(btBroadphaseProxy* proxy) const override { return proxy->m_collisionFilterGroup != 0; }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = ColliderOf(r.m_collisionObject, child);
        if (!c) return 1;
        const int layer = c->GetEntity().Layer();
        if (layer == ignoreLayer || !((mask >> layer) & 1u)) return 1;
        if (c->IsTrigger() && !hitTriggers) return 1;
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        RaycastHit hit;
        hit.point = FromBt(from.lerp(to, r.m_hitFraction));
        hit.normal = FromBt(n.normalized());
        hit.distance = r.m_hitFraction * length;
        hit.collider = c;
        hit.body = c->AttachedBody();
        hit.entity = &c->GetEntity();
        hits->push_back(hit);
        return 1; // keep the whole ray: every hit counts
    }
};

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine) {
    const auto& g = engine.GetProject().gravity;
    gravity_ = Vec3(g[0], g[1], g[2]);
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
    filter_ = std::make_unique<LayerFilter>();
    world_->getPairCache()->setOverlapFilterCallback(filter_.get());
    world_->setGravity(ToBt(gravity_));
    // Static objects only move when game code moves them; the world refreshes those one by one.
    world_->setForceUpdateAllAabbs(false);
    // Ragdolls thrown hard at the normal 0.02 s step pulled their joints up to 4.5 cm apart with
    // Bullet's default joint error reduction (0.2); 0.6 keeps them within 2.5 cm and still settles.
    world_->getSolverInfo().m_numIterations = 20;
    world_->getSolverInfo().m_erp = 0.6f;
    ray_ = std::make_unique<RayCollector>();
    hits_.reserve(64);
    current_.reserve(256);
    previous_.reserve(256);
    previousSwap_.reserve(256);
    entered_.reserve(64);
    bodies_.reserve(256);
    colliders_.reserve(512);
    parkedColliders_.reserve(512);
    parkedBodies_.reserve(256);
    gWorld = this;
}

PhysicsWorld::~PhysicsWorld() {
    (void)gBulletCounted;
    for (Joint* j : joints_) DropJoint(*j);
    for (Collider* c : colliders_) {
        RemoveStandalone(*c);
        c->registered_ = false;
        c->body_ = nullptr;
        c->compoundIndex_ = -1;
    }
    while (!parkedColliders_.empty()) RemoveStandalone(*parkedColliders_.back());
    auto release = [&](RigidBody& b, std::unique_ptr<btRigidBody>& rb) {
        world_->removeRigidBody(rb.get());
        rb.reset();
        for (Collider* c : b.compoundColliders_) c->compoundOf_ = nullptr;
        b.compoundColliders_.clear();
        b.compound_.reset();
        b.solids_.clear();
        b.triggers_.clear();
    };
    for (RigidBody* b : bodies_) release(*b, b->body_);
    for (RigidBody* b : parkedBodies_) release(*b, b->parkedBody_);
    if (gWorld == this) gWorld = nullptr;
}

uint64_t PhysicsWorld::BulletAllocationCount() { return gBulletAllocations.load(std::memory_order_relaxed); }

PhysicsWorld* PhysicsWorld::Current() { return gWorld; }

PhysicsWorld& PhysicsWorld::Get() {
    if (!gWorld) {
        Engine& e = Engine::Current();
        e.AddSystem<PhysicsWorld>(e);
    }
    return *gWorld;
}

void PhysicsWorld::SetGravity(Vec3 g) {
    gravity_ = g;
    world_->setGravity(ToBt(g));
    for (RigidBody* b : bodies_) b->ApplyMotionSettings();
}

int PhysicsWorld::BodyCount() const { return static_cast<int>(bodies_.size()); }
int PhysicsWorld::CollisionObjectCount() const { return world_->getNumCollisionObjects(); }

void PhysicsWorld::FilterFor(const Entity& e, int& group, int& mask) const {
    const int layer = std::clamp(e.Layer(), 0, Project::LayerCount - 1);
    group = static_cast<int>(1u << layer);
    mask = static_cast<int>(engine_.GetProject().CollisionMask(layer));
}

// ---------------------------------------------------------------------------------------------
// Registration

void PhysicsWorld::AddBody(RigidBody& b) {
    if (b.body_) return;
    const bool parked = b.parkedBody_ != nullptr;
    if (parked) {
        b.body_ = std::move(b.parkedBody_);
        std::erase(parkedBodies_, &b);
    } else {
        if (!b.compound_) b.compound_ = std::make_unique<btCompoundShape>(true);
        btRigidBody::btRigidBodyConstructionInfo info(b.isKinematic ? 0.f : b.mass, nullptr, b.compound_.get());
        b.body_ = std::make_unique<btRigidBody>(info);
        b.body_->setUserPointer(&b);
        b.body_->setUserIndex(BodyTag);
    }
    const Transform& t = b.GetTransform();
    b.body_->setWorldTransform(ToBt(t.Position(), t.Rotation()));
    b.body_->setInterpolationWorldTransform(b.body_->getWorldTransform());
    b.previousPosition_ = t.Position();
    b.previousRotation_ = t.Rotation();
    b.writtenVersion_ = t.Version();
    bodies_.push_back(&b);
    if (parked) UnparkBody(b);
    else RefreshBody(b);
    if (!b.isKinematic) {
        b.body_->setLinearVelocity(ToBt(b.pendingVelocity_));
        b.body_->setAngularVelocity(ToBt(b.pendingAngular_));
    }
    b.pendingVelocity_ = b.pendingAngular_ = Vec3(0);
    b.shapeDirty_ = true;
    dirty_ = true;
}

void PhysicsWorld::RemoveBody(RigidBody& b) {
    auto it = std::find(bodies_.begin(), bodies_.end(), &b);
    if (it == bodies_.end()) return;
    bodies_.erase(it);
    for (Joint* j : joints_) {
        if (!j->constraint_) continue;
        RigidBody* own = j->GetComponent<RigidBody>();
        if (own == &b || j->connectedBody.Get() == &b) DropJoint(*j);
    }
    // Its colliders fall back to being static (or join a body further up) at the next refresh.
    // Triggers keep their objects; solids leave their shapes in the parked compound, which is
    // reused as it is when the same colliders come back.
    for (Collider* c : b.solids_) {
        c->body_ = nullptr;
        c->compoundIndex_ = -1;
    }
    for (Collider* c : b.triggers_) c->body_ = nullptr;
    b.solids_.clear();
    b.triggers_.clear();
    b.pendingVelocity_ = b.isKinematic ? Vec3(0) : FromBt(b.body_->getLinearVelocity());
    ParkBody(b);
    dirty_ = true;
}

void PhysicsWorld::ForgetBody(RigidBody& b) {
    if (b.body_) RemoveBody(b);
    if (b.parkedBody_) {
        world_->removeRigidBody(b.parkedBody_.get());
        std::erase(parkedBodies_, &b);
        b.parkedBody_.reset();
    }
    DropCompound(b);
    b.compound_.reset();
}

// Taking a body out of Bullet's world and adding it again allocates (a broadphase proxy and tree
// nodes each time), so an inactive body stays in the world: no filter group or mask (no pairs, no
// rays), kinematic so nothing moves it, and never asleep so the broadphase keeps it among the
// moving objects instead of shifting it between its trees (which allocates too).
void PhysicsWorld::ParkBody(RigidBody& b) {
    btRigidBody* rb = b.body_.get();
    Hide(*rb);
    rb->setCollisionFlags(rb->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    rb->setLinearVelocity(btVector3(0, 0, 0));
    rb->setAngularVelocity(btVector3(0, 0, 0));
    rb->clearForces();
    rb->setInterpolationWorldTransform(rb->getWorldTransform());
    rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    rb->setGravity(btVector3(0, 0, 0));
    rb->forceActivationState(DISABLE_DEACTIVATION);
    b.parkedBody_ = std::move(b.body_);
    parkedBodies_.push_back(&b);
}

void PhysicsWorld::UnparkBody(RigidBody& b) {
    btRigidBody* rb = b.body_.get();
    // Bullet files bodies it took as static (kinematic ones have mass 0) apart from moving ones
    // when they are added; a body whose kinematic flag changed while inactive must be added anew.
    if (rb->isStaticObject() != b.isKinematic) {
        RefreshBody(b);
        return;
    }
    ApplyBodySettings(b);
    Reveal(*rb, b.GetEntity());
}

void PhysicsWorld::RefreshBody(RigidBody& b) {
    btRigidBody* rb = b.body_.get();
    if (!rb) return;
    if (rb->isInWorld()) world_->removeRigidBody(rb);
    ApplyBodySettings(b);
    int group = 0, mask = 0;
    FilterFor(b.GetEntity(), group, mask);
    world_->addRigidBody(rb, group, mask);
}

void PhysicsWorld::ApplyBodySettings(RigidBody& b) {
    btRigidBody* rb = b.body_.get();
    int flags = rb->getCollisionFlags();
    btVector3 inertia(0, 0, 0);
    if (b.isKinematic) {
        rb->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        rb->setMassProps(0, inertia);
        rb->setLinearVelocity(btVector3(0, 0, 0));
        rb->setAngularVelocity(btVector3(0, 0, 0));
        rb->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        rb->setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        if (b.compound_->getNumChildShapes() > 0) b.compound_->calculateLocalInertia(b.mass, inertia);
        else inertia = btVector3(1, 1, 1) * (0.1f * b.mass); // no colliders yet: a small ball's inertia
        rb->setMassProps(b.mass, inertia);
        rb->forceActivationState(ACTIVE_TAG);
    }
    rb->updateInertiaTensor();
    b.ApplyMotionSettings();
}

// Parking and unparking through the broadphase proxy: its filter decides every pair (through
// LayerFilter) and every ray (through RayCollector), and a forced AABB update makes the
// broadphase look for pairs at the object's current place with the filter it has now.
void PhysicsWorld::Hide(btCollisionObject& o) {
    btBroadphaseProxy* p = o.getBroadphaseHandle();
    p->m_collisionFilterGroup = 0;
    p->m_collisionFilterMask = 0;
    // Its pairs and their manifolds go now: no contact from here can outlive the deactivation.
    world_->getPairCache()->removeOverlappingPairsContainingProxy(p, dispatcher_.get());
}

void PhysicsWorld::Reveal(btCollisionObject& o, const Entity& e) {
    btBroadphaseProxy* p = o.getBroadphaseHandle();
    int group = 0, mask = 0;
    FilterFor(e, group, mask);
    p->m_collisionFilterGroup = group;
    p->m_collisionFilterMask = mask;
    world_->updateSingleAabb(&o);
    broadphase_->setAabbForceUpdate(p, p->m_aabbMin, p->m_aabbMax, dispatcher_.get());
}

void PhysicsWorld::AddCollider(Collider& c) {
    if (c.registered_) return;
    c.registered_ = true;
    colliders_.push_back(&c);
    dirty_ = true;
}

void PhysicsWorld::RemoveCollider(Collider& c) {
    if (!c.registered_) return;
    DetachCollider(c);
    colliders_.erase(std::find(colliders_.begin(), colliders_.end(), &c));
    c.registered_ = false;
    ForgetPairs(c);
}

void PhysicsWorld::ColliderChanged(Collider& c) { DetachCollider(c); }

void PhysicsWorld::ForgetCollider(Collider& c) {
    RemoveCollider(c);
    RemoveStandalone(c);
    if (c.compoundOf_) DropCompound(*c.compoundOf_);
}

// A collider that comes back starts afresh: whatever it touched before it left, touching it again
// is an enter, even when it leaves and returns between two steps.
void PhysicsWorld::ForgetPairs(const Collider& c) {
    const uint64_t id = Id(&c);
    std::erase_if(previous_, [id](const std::pair<uint64_t, uint64_t>& k) { return k.first == id || k.second == id; });
}

void PhysicsWorld::AddJoint(Joint& j) {
    joints_.push_back(&j);
    dirty_ = true;
}

void PhysicsWorld::RemoveJoint(Joint& j) {
    DropJoint(j);
    std::erase(joints_, &j);
}

// ---------------------------------------------------------------------------------------------
// Attaching colliders to bodies

void PhysicsWorld::AddStandalone(Collider& c) {
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(c.shape_.get());
    obj->setUserPointer(&c);
    obj->setUserIndex(StandaloneTag);
    int flags = 0;
    if (c.isTrigger) {
        // Triggers move with their entity or body and must meet static walls too: kinematic.
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_KINEMATIC_OBJECT;
        obj->setActivationState(DISABLE_DEACTIVATION);
    } else {
        flags |= btCollisionObject::CF_STATIC_OBJECT;
    }
    obj->setCollisionFlags(flags);
    obj->setWorldTransform(ColliderWorld(c));
    int group = 0, mask = 0;
    FilterFor(c.GetEntity(), group, mask);
    world_->addCollisionObject(obj.get(), group, mask);
    c.standalone_ = std::move(obj);
}

void PhysicsWorld::RemoveStandalone(Collider& c) {
    if (!c.standalone_) return;
    world_->removeCollisionObject(c.standalone_.get());
    c.standalone_.reset();
    if (c.parked_) {
        std::erase(parkedColliders_, &c);
        c.parked_ = false;
    }
}

// Like a parked body: the object stays in the world with no filter, so coming back allocates nothing.
void PhysicsWorld::ParkStandalone(Collider& c) {
    Hide(*c.standalone_);
    c.parked_ = true;
    parkedColliders_.push_back(&c);
}

void PhysicsWorld::UnparkStandalone(Collider& c) {
    btCollisionObject& o = *c.standalone_;
    o.setWorldTransform(ColliderWorld(c));
    o.setInterpolationWorldTransform(o.getWorldTransform());
    Reveal(o, c.GetEntity());
    std::erase(parkedColliders_, &c);
    c.parked_ = false;
}

// The shape is kept while its numbers stay the same; a new size or world scale builds a new one,
// after taking the old one out of every Bullet object that points at it.
void PhysicsWorld::EnsureShape(Collider& c) {
    const Collider::ShapeKey key = c.KeyFor(c.GetTransform().WorldScale());
    if (c.shape_ && key == c.shapeKey_) return;
    if (c.compoundOf_) DropCompound(*c.compoundOf_);
    std::unique_ptr<btCollisionShape> shape = c.MakeShape(c.GetTransform().WorldScale());
    if (c.standalone_) c.standalone_->setCollisionShape(shape.get()); // parked: it has no pairs
    c.shape_ = std::move(shape);
    c.shapeKey_ = key;
}

void PhysicsWorld::DetachCollider(Collider& c) {
    if (c.standalone_ && !c.parked_) ParkStandalone(c);
    if (RigidBody* b = c.body_) {
        std::erase(b->triggers_, &c);
        if (std::find(b->solids_.begin(), b->solids_.end(), &c) != b->solids_.end()) {
            std::erase(b->solids_, &c);
            // The compound still holds this collider's shape, which stays alive (compoundOf_
            // guards it); the body is rebuilt at the next reconcile, before anything reads it.
            b->shapeDirty_ = true;
        }
        c.body_ = nullptr;
    }
    c.compoundIndex_ = -1;
    dirty_ = true;
}

// Empties a compound in place, for when one of its shapes is about to go.
void PhysicsWorld::DropCompound(RigidBody& b) {
    for (Collider* c : b.compoundColliders_) c->compoundOf_ = nullptr;
    b.compoundColliders_.clear();
    if (b.compound_)
        for (int i = b.compound_->getNumChildShapes() - 1; i >= 0; --i) b.compound_->removeChildShapeByIndex(i);
    b.shapeDirty_ = true;
    dirty_ = true;
}

void PhysicsWorld::AttachCollider(Collider& c) {
    RigidBody* owner = nullptr;
    for (Entity* e = &c.GetEntity(); e && !owner; e = e->Parent()) {
        RigidBody* rb = e->GetComponent<RigidBody>();
        if (rb && rb->body_) owner = rb;
    }
    const bool attachedRight = c.body_ == owner && ((c.standalone_ && !c.parked_) || c.compoundIndex_ >= 0);
    if (attachedRight) return;
    DetachCollider(c);
    EnsureShape(c);
    c.body_ = owner;
    if (owner && !c.isTrigger) {
        owner->solids_.push_back(&c);
        c.compoundIndex_ = static_cast<int>(owner->solids_.size()) - 1;
        owner->shapeDirty_ = true;
    } else {
        if (owner) owner->triggers_.push_back(&c);
        if (c.standalone_ && IsTriggerObject(*c.standalone_) == c.isTrigger) {
            UnparkStandalone(c);
        } else {
            RemoveStandalone(c);
            AddStandalone(c);
        }
    }
}

void PhysicsWorld::RebuildBody(RigidBody& b) {
    if (!b.body_) return;
    const btTransform toLocal = EntityWorld(b.GetTransform()).inverse();
    // The same colliders in the same places (a pooled body back from a rest): keep the compound.
    bool same = b.compound_ && b.compoundColliders_ == b.solids_ &&
                b.compound_->getNumChildShapes() == static_cast<int>(b.solids_.size());
    for (size_t i = 0; same && i < b.solids_.size(); ++i) {
        const Collider& c = *b.solids_[i];
        const int k = static_cast<int>(i);
        same = b.compound_->getChildShape(k) == c.shape_.get() &&
               SamePlacement(b.compound_->getChildTransform(k), toLocal * ColliderWorld(c));
    }
    if (!same) {
        auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids_.size()));
        for (size_t i = 0; i < b.solids_.size(); ++i) {
            Collider& c = *b.solids_[i];
            compound->addChildShape(toLocal * ColliderWorld(c), c.shape_.get());
        }
        for (Collider* c : b.compoundColliders_) c->compoundOf_ = nullptr;
        b.compoundColliders_ = b.solids_;
        for (Collider* c : b.solids_) {
            if (c->compoundOf_ && c->compoundOf_ != &b) DropCompound(*c->compoundOf_);
            c->compoundOf_ = &b;
        }
        b.body_->setCollisionShape(compound.get());
        b.compound_ = std::move(compound);
    }
    for (size_t i = 0; i < b.solids_.size(); ++i) b.solids_[i]->compoundIndex_ = static_cast<int>(i);
    b.shapeDirty_ = false;
    if (!same) RefreshBody(b);
}

void PhysicsWorld::Reconcile() {
    if (!dirty_) return;
    dirty_ = false;
    for (size_t i = 0; i < colliders_.size(); ++i) AttachCollider(*colliders_[i]);
    for (RigidBody* b : bodies_)
        if (b->shapeDirty_) RebuildBody(*b);
    for (Joint* j : joints_)
        if (!j->constraint_) BuildJoint(*j);
    dirty_ = false;
}

// ---------------------------------------------------------------------------------------------
// Joints

void PhysicsWorld::BuildJoint(Joint& j) {
    RigidBody* own = j.GetComponent<RigidBody>();
    RigidBody* other = j.connectedBody.Get();
    if (!own || !own->body_ || (other && !other->body_)) return;
    const Vec3 axis = math::NormalizedOrZero(j.axis);
    // Bullet twists cone joints about x and turns hinges about z; line that axis up with ours.
    const bool hinge = dynamic_cast<HingeJoint*>(&j) != nullptr;
    const Quat align = math::FromToRotation(hinge ? Vec3(0, 0, 1) : Vec3(1, 0, 0),
                                            math::SqrMagnitude(axis) > 0 ? axis : Vec3(1, 0, 0));
    const Vec3 scale = own->GetTransform().WorldScale();
    const btTransform frameA = ToBt(j.anchor * scale, align);
    const btTransform world = own->body_->getWorldTransform() * frameA;
    const btTransform frameB = other ? other->body_->getWorldTransform().inverse() * world : world;
    j.constraint_ = j.Make(*own->body_, other ? other->body_.get() : nullptr, frameA, frameB);
    world_->addConstraint(j.constraint_.get(), true);
}

void PhysicsWorld::DropJoint(Joint& j) {
    if (!j.constraint_) return;
    world_->removeConstraint(j.constraint_.get());
    j.constraint_.reset();
    dirty_ = true;
}

// ---------------------------------------------------------------------------------------------
// The step

void PhysicsWorld::SyncBeforeStep(float step) {
    Reconcile();
    for (RigidBody* b : bodies_) {
        btRigidBody* rb = b->body_.get();
        const Transform& t = b->GetTransform();
        b->previousPosition_ = FromBt(rb->getWorldTransform().getOrigin());
        b->previousRotation_ = FromBt(rb->getWorldTransform().getRotation());
        b->stepStartVelocity_ = FromBt(rb->getLinearVelocity());
        if (b->isKinematic) {
            // Bullet derives the velocity of this move from the last two placements.
            rb->setWorldTransform(EntityWorld(t));
        } else {
            if (t.Version() != b->writtenVersion_) {
                rb->setWorldTransform(EntityWorld(t));
                rb->setInterpolationWorldTransform(rb->getWorldTransform());
                rb->activate(true);
                b->writtenVersion_ = t.Version();
            }
            if (b->drag > 0 && rb->isActive()) rb->setLinearVelocity(rb->getLinearVelocity() / (1 + b->drag * step));
            if (b->angularDrag > 0 && rb->isActive())
                rb->setAngularVelocity(rb->getAngularVelocity() / (1 + b->angularDrag * step));
        }
    }
    for (Collider* c : colliders_) {
        btCollisionObject* o = c->standalone_.get();
        if (!o || c->parked_) continue;
        const btTransform now = ColliderWorld(*c);
        if (now.getOrigin() == o->getWorldTransform().getOrigin() &&
            now.getRotation() == o->getWorldTransform().getRotation())
            continue;
        o->setWorldTransform(now);
        if (o->isStaticObject()) world_->updateSingleAabb(o);
    }
    const float nominal = engine_.GetProject().physicsStep > 0 ? engine_.GetProject().physicsStep : step;
    gDeactivationTime = SleepAfterRealSeconds * step / nominal;
}

void PhysicsWorld::SyncAfterStep() {
    for (RigidBody* b : bodies_) {
        btRigidBody* rb = b->body_.get();
        if (b->isKinematic || !rb->isActive()) continue;
        const btTransform& w = rb->getWorldTransform();
        Transform& t = b->GetTransform();
        t.SetPositionAndRotation(FromBt(w.getOrigin()), FromBt(w.getRotation()));
        b->writtenVersion_ = t.Version();
    }
}

namespace {
// Motion per step above which a continuous body is swept, and the sphere swept at its origin.
constexpr float SweepMotion = 0.5f;
constexpr float SweepRadius = 0.05f;

// The first solid, colliding object along a sweep, other than the body itself.
struct SweepHit final : btCollisionWorld::ClosestConvexResultCallback {
    const btCollisionObject* self;
    SweepHit(const btCollisionObject* me, const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to), self(me) {
        m_collisionFilterGroup = me->getBroadphaseHandle()->m_collisionFilterGroup;
        m_collisionFilterMask = me->getBroadphaseHandle()->m_collisionFilterMask;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return other != self && other->hasContactResponse() && ClosestConvexResultCallback::needsCollision(proxy);
    }
};
} // namespace

// Bullet's own continuous collision works on convex shapes only, and a body's shape here is a
// compound of its colliders; this does the same clamp for the bodies that ask for it.
void PhysicsWorld::ClampFastMotion() {
    static const btSphereShape sphere(SweepRadius);
    for (RigidBody* b : bodies_) {
        btRigidBody* rb = b->body_.get();
        if (!b->continuousCollision || b->isKinematic || !rb || !rb->isActive()) continue;
        const btVector3 from = ToBt(b->sweepFrom_);
        btTransform to = rb->getWorldTransform();
        const btVector3 motion = to.getOrigin() - from;
        if (motion.length2() <= SweepMotion * SweepMotion) continue;
        SweepHit hit(rb, from, to.getOrigin());
        btTransform start(btQuaternion::getIdentity(), from), end(btQuaternion::getIdentity(), to.getOrigin());
        world_->convexSweepTest(&sphere, start, end, hit);
        if (!hit.hasHit() || hit.m_closestHitFraction >= 1) continue;
        const btVector3 normal = hit.m_hitNormalWorld;
        to.setOrigin(from + motion * hit.m_closestHitFraction + normal * SweepRadius * 0.5f);
        rb->setWorldTransform(to);
        rb->setInterpolationWorldTransform(to);
        // What carried it into the surface is spent there, as a contact would have stopped it.
        btVector3 v = rb->getLinearVelocity();
        const btScalar into = v.dot(normal);
        if (into < 0) rb->setLinearVelocity(v - normal * into);
    }
}

void PhysicsWorld::PhysicsStep(float step) {
    SyncBeforeStep(step);
    for (RigidBody* b : bodies_)
        if (b->continuousCollision && b->body_) b->sweepFrom_ = FromBt(b->body_->getWorldTransform().getOrigin());
    world_->stepSimulation(step, 0, step);
    ClampFastMotion();
    SyncAfterStep();
    GatherContacts();
    DeliverContacts();
}

void PhysicsWorld::GatherContacts() {
    current_.clear();
    const int manifolds = dispatcher_->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const int n = m->getNumContacts();
        for (int k = 0; k < n; ++k) {
            const btManifoldPoint& p = m->getContactPoint(k);
            if (p.getDistance() >= 0) continue; // touching only counts once they overlap
            Collider* a = ColliderOf(m->getBody0(), p.m_index0);
            Collider* b = ColliderOf(m->getBody1(), p.m_index1);
            if (!a || !b || a == b) continue;
            Vec3 normalOnA = FromBt(p.m_normalWorldOnB); // from b towards a
            Vec3 point = FromBt(p.getPositionWorldOnB());
            if (Id(a) > Id(b)) {
                std::swap(a, b);
                normalOnA = -normalOnA;
                point = FromBt(p.getPositionWorldOnA());
            }
            PairContact pc{{Id(a), Id(b)}, a, b, {}, 1};
            pc.points[0] = ContactPoint{point, normalOnA, p.getDistance()};
            current_.push_back(pc);
        }
    }
    std::sort(current_.begin(), current_.end(), [](auto& x, auto& y) { return x.key < y.key; });
    // Merge the points of one pair (several manifolds, several points) into one record.
    size_t out = 0;
    for (size_t i = 0; i < current_.size(); ++i) {
        if (out > 0 && current_[out - 1].key == current_[i].key) {
            PairContact& into = current_[out - 1];
            if (into.count < Collision::MaxContacts) into.points[static_cast<size_t>(into.count++)] = current_[i].points[0];
        } else {
            current_[out++] = current_[i];
        }
    }
    current_.resize(out);

    entered_.clear();
    for (const PairContact& pc : current_) {
        if (std::binary_search(previous_.begin(), previous_.end(), pc.key)) continue;
        entered_.push_back(Enter{Ref<Collider>(pc.a), Ref<Collider>(pc.b), pc.points, pc.count,
                                 pc.a->IsTrigger() || pc.b->IsTrigger()});
    }
    previousSwap_.clear();
    for (const PairContact& pc : current_) previousSwap_.push_back(pc.key);
    previous_.swap(previousSwap_);
}

void PhysicsWorld::DeliverContacts() {
    for (size_t i = 0; i < entered_.size(); ++i) {
        const Enter& e = entered_[i];
        if (Collider* a = e.a.Get(); a && e.b.Get()) Deliver(*a, *e.b.Get(), e, true);
        if (Collider* b = e.b.Get(); b && e.a.Get()) Deliver(*b, *e.a.Get(), e, false);
    }
    entered_.clear();
}

namespace {
bool Receives(const Component& c) { return c.IsActiveAndEnabled() && !c.GetEntity().IsDestroying(); }

template <class F>
void ForEachReceiver(Entity& e, F&& f) {
    for (size_t i = 0; i < e.ComponentCount(); ++i) {
        Component& c = e.ComponentAt(i);
        if (Receives(c)) f(c);
    }
}
} // namespace

void PhysicsWorld::Deliver(Collider& self, Collider& other, const Enter& e, bool selfIsA) {
    if (!Receives(self) || !other.IsActiveAndEnabled()) return;
    Entity& own = self.GetEntity();
    Entity* bodyEntity = self.AttachedBody() ? &self.AttachedBody()->GetEntity() : nullptr;
    if (bodyEntity == &own) bodyEntity = nullptr;

    if (e.trigger) {
        ForEachReceiver(own, [&](Component& c) { c.OnTrigger(other); });
        if (bodyEntity) ForEachReceiver(*bodyEntity, [&](Component& c) { c.OnTrigger(other); });
        return;
    }
    Collision col;
    col.collider = &other;
    col.body = other.AttachedBody();
    col.entity = &other.GetEntity();
    const Vec3 mine = self.AttachedBody() ? self.AttachedBody()->stepStartVelocity_ : Vec3(0);
    const Vec3 theirs = other.AttachedBody() ? other.AttachedBody()->stepStartVelocity_ : Vec3(0);
    col.relativeVelocity = theirs - mine;
    col.contactCount = e.count;
    for (int i = 0; i < e.count; ++i) {
        col.contacts[static_cast<size_t>(i)] = e.points[static_cast<size_t>(i)];
        if (!selfIsA) col.contacts[static_cast<size_t>(i)].normal = -col.contacts[static_cast<size_t>(i)].normal;
    }
    ForEachReceiver(own, [&](Component& c) { c.OnCollision(col); });
    if (bodyEntity) ForEachReceiver(*bodyEntity, [&](Component& c) { c.OnCollision(col); });
}

// ---------------------------------------------------------------------------------------------
// Rays

std::span<const RaycastHit> PhysicsWorld::RaycastAll(Vec3 origin, Vec3 direction, float distance, uint32_t layerMask,
                                                     TriggerInteraction triggers) {
    hits_.clear();
    Reconcile();
    const Vec3 dir = math::NormalizedOrZero(direction);
    if (distance <= 0 || math::SqrMagnitude(dir) == 0) return {};
    RayCollector& r = *ray_;
    r.hits = &hits_;
    r.from = ToBt(origin);
    r.to = ToBt(origin + dir * distance);
    r.length = distance;
    r.mask = layerMask;
    r.ignoreLayer = engine_.GetProject().IgnoreRaysLayer();
    r.hitTriggers = triggers == TriggerInteraction::UseGlobal ? engine_.GetProject().raysHitTriggers
                                                             : triggers == TriggerInteraction::Collide;
    r.m_closestHitFraction = 1;
    r.m_collisionObject = nullptr;
    world_->rayTest(r.from, r.to, r);
    std::sort(hits_.begin(), hits_.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return hits_;
}

} // namespace sb
