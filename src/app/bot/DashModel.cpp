#include "app/bot/DashModel.h"

#include "core/LayerNames.h"
#include "platform/Engine.h"
#include "platform/Entity.h"
#include "platform/Time.h"
#include "platform/Transform.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "player/PlayerMovementController.h"
#include "player/PlayerTargetingController.h"

#include <algorithm>
#include <cmath>

namespace sb {

namespace {
// How near the obstacle of a leg, as its plane puts it, must come to a ray before the ray is
// cast: past what rounding in that estimate can hide.
constexpr float NearMargin = 0.05f;
// A ray this close to running along the obstacle's face is cast every frame.
constexpr float Grazing = 0.05f;
} // namespace

DashModel DashModel::From(const PlayerMovementController& movement, float physicsStep) {
    DashModel m;
    m.tuning = movement.Tuning();
    if (const RigidBody* body = movement.Body(); body && body->Mass() > 0) m.inverseMass = 1.0f / body->Mass();
    if (physicsStep > 0) m.physicsStep = physicsStep;
    const PlayerTargetingController* t = movement.targetingController.Get();
    if (!t) return m;
    const Transform& self = t->GetTransform();
    m.rayLength = t->raycastDistance;
    m.reboundReach = t->distanceForReboundFromObstacle;
    m.attackDistance = t->attackDistance;
    const int obstacle = Engine::Current().GetProject().NameToLayer(LayerNames::ObstacleLayerName);
    m.obstacleMask = obstacle >= 0 ? 1u << obstacle : 0;
    for (const Ref<Transform>& ray : t->raycastsTransforms) {
        const Transform* r = ray.Get();
        if (!r || m.rayCount == MaxRays) continue;
        // A ray the body carries as its own child is placed as the transform places it, to the
        // bit; one further down the tree by where it stands in the body's frame now.
        const bool child = r->Parent() == &self;
        m.rays[static_cast<size_t>(m.rayCount++)] =
            child ? self.LocalScale() * r->LocalPosition() : self.InverseTransformPoint(r->Position()) * self.LocalScale();
    }
    // A leg runs no farther than a whole dash on open ground: its cast need not look beyond
    // (twice that, for the rebound's push), and a short ray meets fewer bodies on its way.
    for (int i = 0; i < m.rayCount; ++i) m.raySpread = std::max(m.raySpread, glm::length(m.rays[static_cast<size_t>(i)]));
    for (int i = 0; i < m.rayCount; ++i)
        m.rayAhead = i == 0 ? m.rays[0].z : std::min(m.rayAhead, m.rays[static_cast<size_t>(i)].z);
    m.legLength = std::min(m.rayLength, 2 * m.OpenDistance(1) + m.reboundReach + 1);
    return m;
}

std::optional<DashModel::WallHit> DashModel::CastRay(Vec3 origin, Vec3 direction, float length) const {
    const RaycastHits hits = Physics::RaycastAll(origin, direction, length, obstacleMask);
    if (hits.empty()) return std::nullopt;
    return WallHit{hits.front().distance, hits.front().normal};
}

std::optional<DashModel::WallHit> DashModel::CastPlayerRay(Vec3 origin, Vec3 direction) const {
    // The targeting controller walks all of a ray's hits to the first on the obstacle layer, and
    // looks no farther than its reach, which is never short of the rebound's: asking for that
    // layer alone within the rebound's reach finds the same hit wherever it can turn the dash.
    const RaycastHits hits = Physics::RaycastAllWithin(origin, direction, rayLength, reboundReach, obstacleMask);
    if (hits.empty()) return std::nullopt;
    return WallHit{hits.front().distance, hits.front().normal};
}

// The player's body as the game holds it: the transform's rotation (normalised as the transform
// keeps it) and the physics' own copy of it, rewritten from the transform when the transform
// turned.
struct DashModel::Body {
    Vec3 position{0};
    Vec3 velocity{0};
    Quat rotation{1, 0, 0, 0};
    BodyRotation held;
    bool turned = true;
    bool settled = false; // the round trip no longer moves the rotation

    Vec3 Forward() const { return rotation * Vec3(0, 0, 1); }
    void Face(Vec3 direction) { // as Transform::SetForward does
        rotation = glm::normalize(math::LookRotation(direction, Vec3(0, 1, 0)));
        turned = true;
        settled = false;
    }
    void Step(float step) {
        position += velocity * step;
        if (settled) return;
        if (turned) held = BodyRotation::Written(glm::normalize(rotation)); // the transform's world pose
        settled = !held.Step() && !turned;
        turned = false;
        rotation = glm::normalize(held.Read());
    }
};

bool DashModel::Leg::MayReach(Vec3 from, Vec3 then, Vec3 forward, float reach, float spread) const {
    if (!hit) return false; // nothing ahead on this line
    const float along = glm::dot(forward, hit->normal);
    if (along > -Grazing) return true;
    const float left = hit->distance - glm::dot(from - then, hit->normal) / along;
    return left + spread / along <= reach + NearMargin;
}

void DashModel::StartLeg(const Body& body, Vec3 forward, Leg& leg) const {
    const Vec3 from = body.position + body.rotation * rays[static_cast<size_t>(rayCount / 2)];
    const uint64_t frame = Time::FrameCount();
    LegCast& c = lastLeg_;
    if (c.frame != frame || c.from != from || c.forward != forward) c = {frame, from, forward, CastRay(from, forward, legLength)};
    leg = Leg{true, c.hit, from, body.position};
}

// One frame of the targeting controller's rays: each ray in turn along the facing as it stands,
// so a rebound off one turns the rays after it. A ray is cast as the game casts it only when the
// obstacle its leg found may be within reach of it by now.
void DashModel::FeelWalls(Body& body, DashState& dash, Leg& leg) const {
    for (int i = 0; i < rayCount; ++i) {
        const Vec3 forward = body.Forward();
        if (!leg.known) StartLeg(body, forward, leg);
        // Where the body stands tells first whether any ray can be near, give or take two rays'
        // offsets: the one that found the face and this one.
        if (!leg.MayReach(body.position, leg.body, forward, reboundReach, 2 * raySpread)) return;
        const Vec3 origin = body.position + body.rotation * rays[static_cast<size_t>(i)];
        if (!leg.MayReach(origin, leg.origin, forward, reboundReach, 0)) continue;
        const std::optional<WallHit> hit = CastPlayerRay(origin, forward);
        if (!hit || hit->distance > reboundReach) continue;
        body.Face(DashRule::ReboundFacing(forward, hit->normal));
        // The impulse as the body takes it, through its frozen height.
        body.velocity += DashRule::Rebound(dash, tuning, body.Forward()) * Vec3(1, 0, 1) * inverseMass;
        leg.known = false;
    }
}

void DashModel::Simulate(Vec3 start, Vec2 direction, float strength, std::vector<Sample>& out, bool walls) const {
    out.clear();
    Body body;
    body.position = start;
    body.Face(Vec3(direction.x, 0, direction.y));
    auto flat = [](Vec3 v) { return Vec2(v.x, v.z); };
    DashState dash = DashRule::Start(tuning, body.Forward(), strength);
    Leg leg;
    double carried = accumulator;
    float time = 0;
    out.push_back({flat(start), flat(body.Forward()), 0});
    // A release in a frame's input comes before its updates: the rays and the dash's clock run
    // once before the first physics step.
    for (int frame = 0; frame < 600; ++frame) {
        const size_t firstOfFrame = out.size() - (frame == 0 ? 1 : 0);
        if (frame > 0) {
            carried += frameTime;
            // The engine's own test: rounding in the sum must not drop a step that is due.
            while (carried + 1e-9 >= physicsStep) {
                carried -= physicsStep;
                body.velocity = DashRule::StepVelocity(dash, tuning, body.Forward(), body.velocity, physicsStep);
                if (DashRule::Stopped(body.velocity)) return;
                body.velocity.y = 0; // the body is frozen in height
                body.Step(physicsStep);
                time += physicsStep;
                out.push_back({flat(body.position), flat(body.Forward()), time});
            }
        }
        const float clock = frame > 0 ? frameTime : releaseFrameTime;
        if (clockBeforeRays) DashRule::AdvanceFrame(dash, clock);
        // The rays read the foreseen end as they strike, before the obstacle ray turns the dash.
        const float reach = std::fabs(DashRule::EndOffset(dash, math::Magnitude(body.velocity)));
        for (size_t i = firstOfFrame; i < out.size(); ++i) out[i].reach = reach;
        if (walls) FeelWalls(body, dash, leg);
        if (!clockBeforeRays) DashRule::AdvanceFrame(dash, clock);
    }
}

float DashModel::OpenDistance(float strength) const {
    thread_local std::vector<Sample> samples;
    Simulate(Vec3(0), Vec2(0, 1), strength, samples, false);
    return samples.back().position.y;
}

float DashModel::StrengthFor(float distance) const {
    if (OpenDistance(1) < distance) return 1;
    float lo = tuning.minStrength, hi = 1;
    for (int i = 0; i < 16; ++i) {
        const float mid = 0.5f * (lo + hi);
        (OpenDistance(mid) < distance ? lo : hi) = mid;
    }
    return hi;
}

} // namespace sb
