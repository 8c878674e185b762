#include "platform/physics/PhysicsRays.h"

#include "platform/Project.h"
#include "platform/physics/BulletCore.h"

#include <algorithm>

namespace sb {

namespace {

// Bullet calls this while it walks the ray; it only records hits and never reaches game code.
struct RayCollector final : btCollisionWorld::RayResultCallback {
    std::vector<RaycastHit>* hits = nullptr;
    btVector3 from, to;
    float length = 0;
    uint32_t mask = ~0u;
    int ignoreLayer = -1;
    bool hitTriggers = true;

    // Whether a hit on this collider counts.
    bool Accepts(const Collider& c) const {
        const int layer = c.GetEntity().Layer();
        if (layer == ignoreLayer || !((mask >> layer) & 1u)) return false;
        return hitTriggers || !c.IsTrigger();
    }

    // Before Bullet walks the object's shape: parked objects (of inactive colliders and bodies)
    // have no filter group, and an object none of whose colliders a hit could count for is
    // skipped. The colliders are those ColliderOf can name for a hit, read as they are now, so a
    // layer changed since the object joined counts as it does for its hits.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (proxy->m_collisionFilterGroup == 0) return false;
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o->getUserIndex() == StandaloneTag) return Accepts(*static_cast<const Collider*>(o->getUserPointer()));
        if (o->getUserIndex() != BodyTag) return false;
        for (const Collider* c : static_cast<const RigidBody*>(o->getUserPointer())->SolidColliders())
            if (Accepts(*c)) return true;
        return false;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = ColliderOf(r.m_collisionObject, child);
        if (!c || !Accepts(*c)) return 1;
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

constexpr size_t HitsReserved = 64;

} // namespace

RayBuffers::RayBuffers() {
    all_.reserve(4);
    free_.reserve(4);
    all_.push_back(std::make_unique<std::vector<RaycastHit>>());
    all_.back()->reserve(HitsReserved);
    free_.push_back(all_.back().get());
}

RayBuffers::~RayBuffers() = default;

std::vector<RaycastHit>& RayBuffers::Take() {
    if (free_.empty()) {
        // One level deeper than any cast before: a buffer more, kept for the world's life.
        all_.push_back(std::make_unique<std::vector<RaycastHit>>());
        all_.back()->reserve(HitsReserved);
        free_.reserve(all_.size());
        free_.push_back(all_.back().get());
    }
    std::vector<RaycastHit>& b = *free_.back();
    free_.pop_back();
    b.clear();
    return b;
}

void RayBuffers::Give(std::vector<RaycastHit>& buffer) { free_.push_back(&buffer); }

PhysicsRays::PhysicsRays(BulletCore& core) : core_(core) {}

RaycastHits PhysicsRays::Cast(Vec3 origin, Vec3 direction, float distance, uint32_t layerMask,
                              TriggerInteraction triggers) {
    std::vector<RaycastHit>& hits = buffers_.Take();
    RaycastHits result(buffers_, hits);
    const Vec3 dir = math::NormalizedOrZero(direction);
    if (distance <= 0 || math::SqrMagnitude(dir) == 0) return result;
    RayCollector r;
    r.hits = &hits;
    r.from = ToBt(origin);
    r.to = ToBt(origin + dir * distance);
    r.length = distance;
    r.mask = layerMask;
    r.ignoreLayer = core_.project.IgnoreRaysLayer();
    r.hitTriggers = triggers == TriggerInteraction::UseGlobal ? core_.project.raysHitTriggers
                                                             : triggers == TriggerInteraction::Collide;
    core_.world->rayTest(r.from, r.to, r);
    std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return result;
}

} // namespace sb
