/*
 * Fills the view beyond the arena with four box strips hung under this component's entity. Measure
 * reads the render registry for the arena's box, floor height and floor colour, both at the start
 * and whenever the level-created event arrives. OnLateUpdate then projects the main camera's view
 * onto that floor height, pads the result, and has Lay place the ring between it and the arena.
 * Until a measurement succeeds there is nothing to surround, so the strips stay at zero scale.
 */
#include "presentation/GroundApron.h"

#include "core/EventKeys.h"
#include "core/EventsManager.h"
#include "platform/Engine.h"
#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/Transform.h"
#include "platform/TypeRegistry.h"
#include "platform/input/Screen.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderRegistry.h"

#include <glm/gtc/matrix_inverse.hpp>

#include <algorithm>
#include <cmath>

namespace sb {

SB_REGISTER_COMPONENT(GroundApron);

namespace {

// Half the extent of each primitive about its origin (see PrimitiveMesh.h for their sizes).
Vec3 HalfExtent(PrimitiveType type) {
    switch (type) {
    case PrimitiveType::Capsule:
    case PrimitiveType::Cylinder: return {0.5f, 1, 0.5f};
    case PrimitiveType::Plane: return {5, 0, 5};
    default: return Vec3(0.5f);
    }
}

} // namespace

void GroundApron::Reflect(Fields& f) {
    f("shade", shade);
    f("thickness", thickness);
    f("margin", margin);
    f("marginUnits", marginUnits);
    f.Require(shade >= 0 && shade <= 1, "shade", "must be 0 to 1");
    f.Require(thickness > 0 && thickness <= 100, "thickness", "must be above 0 and at most 100 units");
    f.Require(margin >= 0 && margin <= 10, "margin", "must be 0 to 10 (a share of the view's footprint)");
    f.Require(marginUnits >= 0 && marginUnits <= 1000, "marginUnits", "must be 0 to 1000 units");
}

void GroundApron::OnCreate() {
    // The order fixes the indices OnLateUpdate passes to Lay: 0 north (+z), 1 south, 2 west (-x),
    // 3 east.
    static constexpr const char* names[4] = {"ApronNorth", "ApronSouth", "ApronWest", "ApronEast"};
    for (int i = 0; i < 4; ++i) {
        Entity& e = Engine::Current().CreateEntity(names[i], GetEntity().GetScene());
        e.GetTransform().SetParent(&GetTransform(), false);
        e.GetTransform().SetLocalScale(Vec3(0)); // nothing to draw until laid
        MeshRenderer& r = e.AddComponent<MeshRenderer>();
        r.mesh = PrimitiveType::Box;
        r.castShadows = false;
        strips_[static_cast<size_t>(i)] = Ref<MeshRenderer>(&r);
    }
}

void GroundApron::OnActivate() {
    subscriptions += EventsManager::Instance().Listen(EventKeys::GameLevelCreated, *this, false);
}

void GroundApron::OnEvent(std::string_view eventKey, std::span<const std::any>) {
    if (eventKey == EventKeys::GameLevelCreated) Measure();
}

void GroundApron::OnStart() { Measure(); }

void GroundApron::Measure() {
    // Starts inside out, so the first renderer replaces both corners; if none counts, lo.x stays
    // above hi.x and hasArena_ ends up false.
    Vec3 lo(1e30f), hi(-1e30f);
    float widest = -1;
    for (const MeshRenderer* r : RenderRegistry::Get().meshes.Items()) {
        // Counting them would make the arena swallow its own apron on a second measurement.
        if (r->GetTransform().Parent() == &GetTransform()) continue; // the strips themselves
        const Transform::WorldPose pose = r->GetTransform().World();
        // The world box around the primitive: each axis's reach is the sum of the turned, scaled
        // half extents' parts along it.
        const glm::mat3 turned = glm::mat3_cast(pose.rotation);
        const Vec3 half = HalfExtent(r->mesh) * glm::abs(pose.scale);
        Vec3 reach(0);
        // A box scaled (4, 1, 2) has half extents (2, 0.5, 1); turned 90 degrees about y, its
        // reach is (1, 0.5, 2).
        for (int c = 0; c < 3; ++c) reach += glm::abs(turned[c]) * half[c];
        // One NaN or infinity in any term spoils the whole sum, so a single test drops a broken
        // pose before it reaches the box.
        if (!std::isfinite(reach.x + reach.y + reach.z + pose.position.x + pose.position.y + pose.position.z)) continue;
        const Vec3 a = pose.position - reach, b = pose.position + reach;
        lo = glm::min(lo, a);
        hi = glm::max(hi, b);
        // The floor: the widest thing drawn, in x and z.
        const float area = (b.x - a.x) * (b.z - a.z);
        // Strictly greater, so of equally wide things the first in the registry gives the height
        // and colour.
        if (area > widest) widest = area, floor_ = b.y, floorColor_ = r->color;
    }
    hasArena_ = lo.x <= hi.x;
    // From here on a Vec2's y holds world z.
    if (hasArena_) arenaMin_ = Vec2(lo.x, lo.z), arenaMax_ = Vec2(hi.x, hi.z);
}

bool GroundApron::ViewFootprint(const Camera& camera, float aspect, float height, Vec2& min, Vec2& max) {
    glm::mat4 view, projection;
    if (!camera.Matrices(aspect, view, projection)) return false;
    const glm::mat4 toWorld = glm::inverse(projection * view);
    auto unproject = [&](float x, float y, float z) {
        const glm::vec4 p = toWorld * glm::vec4(x, y, z, 1);
        return Vec3(p) / p.w;
    };
    min = Vec2(1e30f), max = Vec2(-1e30f);
    for (float x : {-1.0f, 1.0f}) {
        for (float y : {-1.0f, 1.0f}) {
            // Clip-space z of -1 and 1 are the near and far planes, so each corner of the view
            // becomes a segment in the world.
            const Vec3 nearPoint = unproject(x, y, -1), farPoint = unproject(x, y, 1);
            Vec3 at = farPoint;
            const float dy = farPoint.y - nearPoint.y;
            // A segment level with the plane has no single crossing and would divide by almost
            // zero; it keeps its far end.
            if (std::fabs(dy) > 1e-6f) {
                // With the near end at y = 10, the far end at -30 and height 0, t is -10 / -40 =
                // 0.25, a quarter of the way along.
                const float t = (height - nearPoint.y) / dy;
                if (t >= 0 && t <= 1) at = nearPoint + (farPoint - nearPoint) * t;
            }
            min = glm::min(min, Vec2(at.x, at.z));
            max = glm::max(max, Vec2(at.x, at.z));
        }
    }
    return std::isfinite(min.x + min.y + max.x + max.y);
}

void GroundApron::OnLateUpdate() {
    const Camera* camera = Camera::Main();
    Vec2 lo, hi;
    const float aspect = Screen::Height() > 0 ? static_cast<float>(Screen::Width()) / static_cast<float>(Screen::Height()) : 0;
    if (!hasArena_ || !camera || !ViewFootprint(*camera, aspect, floor_, lo, hi)) {
        // Collapses all four, so strips from an earlier frame don't linger.
        for (int i = 0; i < 4; ++i) Lay(i, Vec2(0), Vec2(0));
        return;
    }
    // A 40 by 20 footprint with margin 0.25 and marginUnits 2 grows by 12 and 7 on each side.
    const Vec2 pad = (hi - lo) * margin + Vec2(marginUnits);
    // The outer box must contain the arena, or strips would get negative sizes; where the view
    // stays inside a wall, that side's strip comes out empty.
    lo = glm::min(lo - pad, arenaMin_);
    hi = glm::max(hi + pad, arenaMax_);
    // North and south span the full width, corners included; west and east fill only the arena's
    // depth, so no two overlap.
    Lay(0, {lo.x, arenaMax_.y}, {hi.x, hi.y});
    Lay(1, {lo.x, lo.y}, {hi.x, arenaMin_.y});
    Lay(2, {lo.x, arenaMin_.y}, {arenaMin_.x, arenaMax_.y});
    Lay(3, {arenaMax_.x, arenaMin_.y}, {hi.x, arenaMax_.y});
}

// One strip over [min, max] in x and z, its top on the floor's plane; an empty one draws nothing
// (a flat scale is skipped by the renderer).
void GroundApron::Lay(int strip, Vec2 min, Vec2 max) {
    MeshRenderer* r = strips_[static_cast<size_t>(strip)].Get();
    if (!r) return;
    r->color = Color(Vec3(floorColor_) * shade, 1);
    Transform& t = r->GetTransform();
    const Vec2 size = max - min;
    // Written as a negation so that a NaN size also counts as empty.
    if (!(size.x > 0 && size.y > 0)) {
        t.SetLocalScale(Vec3(0));
        return;
    }
    const Vec2 mid = (min + max) * 0.5f;
    // The box is centred on its origin, so it sinks by half its thickness: floor 0 and thickness
    // 0.5 put the centre at -0.25.
    t.SetPosition(Vec3(mid.x, floor_ - thickness * 0.5f, mid.y));
    t.SetRotation(Quat(1, 0, 0, 0));
    t.SetLocalScale(Vec3(size.x, thickness, size.y));
}

} // namespace sb
