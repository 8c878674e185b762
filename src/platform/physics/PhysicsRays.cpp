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

// Bullet's own walk of a ray (btCollisionWorld::rayTest), with the broadphase asked only for the
// objects whose boxes, widened by `slack`, come within `reach` of the origin: each of them is
// still tested against the whole ray, so its hits are the very ones the whole ray's walk finds.
// The broadphase walks its trees in a fixed order and only leaves out what it culls, so the
// objects come in the order the whole walk takes them.
//
// The broadphase's boxes are grown ahead of moving objects so that it need not refile them every
// step; an object is only tested against the ray when the ray also meets the box of its shape
// where it stands now, which holds every point the test could hit. That box test costs a small
// part of a shape test and leaves out no hit.
struct CulledRay final : btBroadphaseRayCallback {
    CulledRay(const RayQuery& q, btScalar reach, btScalar slack, btCollisionWorld::RayResultCallback& result)
        : result_(result) {
        from_.setIdentity();
        from_.setOrigin(q.from);
        to_.setIdentity();
        to_.setOrigin(q.to);
        const btVector3 dir = (q.to - q.from).normalized();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < btScalar(0);
        }
        // The whole ray ends where Bullet's own walk ends it, to the bit.
        length_ = dir.dot(q.to - q.from);
        whole_ = reach >= q.length;
        m_lambda_max = whole_ ? length_ : reach + slack;
        cullTo_ = whole_ ? q.to : q.from + dir * m_lambda_max;
    }
    bool process(const btBroadphaseProxy* proxy) override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!result_.needsCollision(o->getBroadphaseHandle())) return true;
        btVector3 box[2];
        o->getCollisionShape()->getAabb(o->getWorldTransform(), box[0], box[1]);
        const btVector3 pad(ShapeBoxPad, ShapeBoxPad, ShapeBoxPad);
        box[0] -= pad;
        box[1] += pad;
        btScalar enter = 0;
        if (btRayAabb2(from_.getOrigin(), m_rayDirectionInverse, m_signs, box, enter, 0, length_))
            btCollisionWorld::rayTestSingle(from_, to_, o, o->getCollisionShape(), o->getWorldTransform(), result_);
        return true;
    }
    // Rounding aside, a shape's box holds the shape; a centimetre more holds what rounding moves.
    static constexpr btScalar ShapeBoxPad = 0.01f;
    btTransform from_, to_;
    btVector3 cullTo_;
    btScalar length_ = 0;
    bool whole_ = false;
    btCollisionWorld::RayResultCallback& result_;
};

// How far outside the box the broadphase holds for it a hit on an object may lie. Static and
// kinematic objects stand in their boxes (Bullet's ray test stops within a millimetre of a
// surface); a dynamic body's box is refreshed as the physics steps, from where the body stood and
// where it was heading, and the solver may then have turned it by its change of speed times the
// step: 0.25 m is 12.5 m/s of change in the game's 0.02 s step, beyond what a blow or a joint
// gives a ragdoll's bone (in the ragdoll test no bone moves faster than 7.7 m/s).
constexpr btScalar CullSlack = 0.25f;

template <class Collector>
void Walk(BulletCore& core, const RayQuery& q, float reach, std::vector<RaycastHit>& hits) {
    Collector r(q, hits);
    CulledRay walk(q, reach, CullSlack, r);
    if (walk.whole_) return core.broadphase->rayTest(q.from, q.to, walk);
    const btVector3 widen(CullSlack, CullSlack, CullSlack);
    core.broadphase->rayTest(q.from, walk.cullTo_, walk, -widen, widen);
    std::erase_if(hits, [reach](const RaycastHit& h) { return h.distance > reach; });
}

// Nearest first, and hits at the same distance in the order Bullet met them (a stable insertion
// sort: a ray meets a few dozen colliders at most, and this takes no memory). A ray cast only as
// far as it is needed therefore lists its hits as the whole ray lists them up to that reach.
void SortByDistance(std::vector<RaycastHit>& hits) {
    for (size_t i = 1; i < hits.size(); ++i) {
        const RaycastHit h = hits[i];
        size_t j = i;
        for (; j > 0 && h.distance < hits[j - 1].distance; --j) hits[j] = hits[j - 1];
        hits[j] = h;
    }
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

RaycastHits PhysicsRays::Cast(Vec3 origin, Vec3 direction, float distance, float reach, uint32_t layerMask,
                              TriggerInteraction triggers) {
    std::vector<RaycastHit>& hits = buffers_.Take();
    RaycastHits result(buffers_, hits);
    const Vec3 dir = math::NormalizedOrZero(direction);
    if (distance <= 0 || math::SqrMagnitude(dir) == 0) return result;
    const bool hitTriggers = triggers == TriggerInteraction::UseGlobal ? core_.project.raysHitTriggers
                                                                      : triggers == TriggerInteraction::Collide;
    const RayQuery q{ToBt(origin), ToBt(origin + dir * distance), distance, layerMask, core_.project.IgnoreRaysLayer(),
                     hitTriggers};
    if (!(reach >= 0)) reach = 0; // a reach that is no number asks for the hits at the origin only
    if (layerMask != ~0u || !hitTriggers) Walk<SiftingRayCollector>(core_, q, reach, hits);
    else Walk<RayCollector>(core_, q, reach, hits);
    SortByDistance(hits);
    return result;
}

} // namespace sb
