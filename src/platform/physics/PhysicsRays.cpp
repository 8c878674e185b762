#include "platform/physics/PhysicsRays.h"

#include "platform/Project.h"
#include "platform/physics/BulletCore.h"

#include <algorithm>

namespace sb {

namespace {

struct RayQuery {
    btVector3 from, to;
    float length;
    uint32_t mask;
    int ignoreLayer;
    bool hitTriggers;

    // Whether a hit on this collider counts.
    bool Accepts(const Collider& c) const {
        const int layer = c.GetEntity().Layer();
        if (layer == ignoreLayer || !((mask >> layer) & 1u)) return false;
        return hitTriggers || !c.IsTrigger();
    }
};

// Bullet calls this while it walks the ray; it only records hits and never reaches game code.
struct RayCollector : btCollisionWorld::RayResultCallback {
    RayCollector(const RayQuery& query, std::vector<RaycastHit>& out) : q(query), hits(out) {}
    const RayQuery& q;
    std::vector<RaycastHit>& hits;

    // Parked objects (of inactive colliders and bodies) have no filter group: rays pass them.
    bool needsCollision(btBroadphaseProxy* proxy) const override { return proxy->m_collisionFilterGroup != 0; }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = ColliderOf(r.m_collisionObject, child);
        if (!c || !q.Accepts(*c)) return 1;
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        RaycastHit hit;
        hit.point = FromBt(q.from.lerp(q.to, r.m_hitFraction));
        hit.normal = FromBt(n.normalized());
        hit.distance = r.m_hitFraction * q.length;
        hit.collider = c;
        hit.body = c->AttachedBody();
        hit.entity = &c->GetEntity();
        hits.push_back(hit);
        return 1; // keep the whole ray: every hit counts
    }
};

// For a query that leaves out layers or triggers: an object none of whose colliders a hit could
// count for is passed before Bullet walks its shape, which costs far more than asking. Since every
// hit keeps the whole ray, passing one object changes nothing of the others' hits. The colliders
// asked are all those ColliderOf can name for a hit, as they are now, so a layer or a trigger flag
// changed since the object joined, or a collider gone from a compound, counts as it does for the
// hits themselves.
struct SiftingRayCollector final : RayCollector {
    using RayCollector::RayCollector;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (proxy->m_collisionFilterGroup == 0) return false;
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o->getUserIndex() == StandaloneTag) return q.Accepts(*static_cast<const Collider*>(o->getUserPointer()));
        if (o->getUserIndex() != BodyTag) return false; // names no collider, so no hit
        for (const Collider* c : static_cast<const RigidBody*>(o->getUserPointer())->SolidColliders())
            if (q.Accepts(*c)) return true;
        return false;
    }
};

template <class Collector>
void Walk(const btCollisionWorld& world, const RayQuery& q, std::vector<RaycastHit>& hits) {
    Collector r(q, hits);
    world.rayTest(q.from, q.to, r);
}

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
    const bool hitTriggers = triggers == TriggerInteraction::UseGlobal ? core_.project.raysHitTriggers
                                                                      : triggers == TriggerInteraction::Collide;
    const RayQuery q{ToBt(origin), ToBt(origin + dir * distance), distance, layerMask, core_.project.IgnoreRaysLayer(),
                     hitTriggers};
    if (layerMask != ~0u || !hitTriggers) Walk<SiftingRayCollector>(*core_.world, q, hits);
    else Walk<RayCollector>(*core_.world, q, hits);
    std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return result;
}

} // namespace sb
