/*
 * Turns the active render components into flat lists for one frame: cameras, light, mesh
 * instances, shadow projection, particles, masks and sprite vertices. Build runs the steps, and
 * their order matters: the shadow fit reads the light and the caster counts gathered before it,
 * and the sprite step runs once per listed camera because ribbons and billboards are turned
 * towards the viewer. The steps share lists_, which is refilled on each build.
 */
#include "platform/render/FrameBuilder.h"

#include "platform/Engine.h"
#include "platform/Entity.h"
#include "platform/Log.h"
#include "platform/Transform.h"
#include "platform/particles/ParticleSimulation.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleRenderer.h"
#include "platform/render/RenderPose.h"
#include "platform/render/RenderRegistry.h"
#include "platform/render/SpriteRenderer.h"

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace sb {

namespace {

// A single NaN or infinity among the sixteen elements rejects the matrix. It guards both the mesh
// models and the finished shadow projection.
bool Finite(const glm::mat4& m) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!std::isfinite(m[c][r])) return false;
    return true;
}

// The first three columns are where the unit axes end up, so their lengths are the scales along
// them: a scale of (1, 3, 2) gives 3, whatever the rotation.
float MaxAxisScale(const glm::mat4& m) {
    return std::max({glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))});
}

} // namespace

// The radii are indexed by primitive type and are for unscaled meshes; FitShadow multiplies them
// by each instance's scale. The reserved sizes are starting capacities, not limits.
FrameBuilder::FrameBuilder(const std::array<float, kPrimitiveTypeCount>& boundingRadius) : boundingRadius_(boundingRadius) {
    for (auto& list : lists_.instances) list.reserve(64);
    lists_.cameras.reserve(8);
    lists_.spriteVertices.reserve(1024);
    lists_.spriteRuns.reserve(32);
    linePoints_.reserve(64);
    particleScratch_.reserve(1024);
}

// The result is never negative, so callers can use it as an index or compare it with a run's
// texture without checking; an unknown name falls back to slot 0.
int FrameBuilder::TextureSlot(std::string_view name) {
    if (const int slot = TextureImage::IndexOf(name); slot >= 0) return slot;
    // A typo in content shows as a white shape, and is reported once per name, not every frame.
    if (std::find(warnedTextures_.begin(), warnedTextures_.end(), name) == warnedTextures_.end()) {
        warnedTextures_.emplace_back(name);
        Log::Warning("no texture named \"" + std::string(name) + "\"; drawing it white");
    }
    return 0;
}

void FrameBuilder::Build(const FrameTarget& target, RenderFrameCounts& counts) {
    counts = {};
    counts.cameras = GatherCameras(target);
    GatherLight();
    counts.meshInstances = GatherMeshes();
    FitShadow();
    counts.particles = GatherParticles();
    GatherMasks();
    // Cleared here rather than in GatherSprites, because all cameras append to the same two arrays
    // and each one only records its own range of runs.
    lists_.spriteVertices.clear();
    lists_.spriteRuns.clear();
    for (CameraFrame& f : lists_.cameras) GatherSprites(f);
}

// Cameras by depth; ties keep activation order. Insertion sort: a handful of cameras, and
// std::stable_sort may allocate.
int FrameBuilder::GatherCameras(const FrameTarget& target) {
    std::vector<CameraFrame>& cameras = lists_.cameras;
    cameras.clear();
    // A target without height gets aspect 0, which Camera::Matrices refuses, so the camera list
    // stays empty and nothing is divided by zero.
    const float aspect = target.height > 0 ? static_cast<float>(target.width) / static_cast<float>(target.height) : 0;
    for (Camera* cam : RenderRegistry::Get().cameras.Items()) {
        glm::mat4 view, projection;
        if (!cam->Matrices(aspect, view, projection)) continue;
        const Transform::WorldPose pose = RenderPose(cam->GetTransform(), RenderInterpolationAlpha());
        CameraFrame f{};
        f.camera = cam;
        f.viewProjection = projection * view;
        f.position = pose.position;
        // The camera's axes in world space. AddLine and GatherSprites build their camera-facing
        // geometry from them.
        f.forward = pose.rotation * Vec3(0, 0, 1);
        f.right = pose.rotation * Vec3(1, 0, 0);
        f.up = pose.rotation * Vec3(0, 1, 0);
        f.orthographic = cam->orthographic;
        cameras.push_back(f);
        // The new camera moves forward only past strictly greater depths, which is what preserves
        // ties. With depths 0 and 2 listed, a camera of depth 1 swaps with the 2 and stops behind
        // the 0.
        for (size_t i = cameras.size() - 1; i > 0 && cameras[i - 1].camera->depth > cameras[i].camera->depth; --i)
            std::swap(cameras[i - 1], cameras[i]);
    }
    return static_cast<int>(cameras.size());
}

// The first active light lights the frame; without one everything shows at its own colour.
void FrameBuilder::GatherLight() {
    lists_.hasLight = false;
    for (Light* light : RenderRegistry::Get().lights.Items()) {
        lists_.hasLight = true;
        lists_.lightDirection = light->Direction();
        lists_.lightColor = Vec3(light->color) * light->intensity;
        lists_.ambient = Vec3(light->ambient);
        break;
    }
    // The light direction keeps its old value in this case; FitShadow tests hasLight before
    // reading it.
    if (!lists_.hasLight) {
        lists_.lightColor = Vec3(0);
        lists_.ambient = Vec3(1);
    }
}

void FrameBuilder::GatherMasks() {
    lists_.maskCount = 0;
    const float alpha = RenderInterpolationAlpha();
    for (SpriteMask* mask : RenderRegistry::Get().masks.Items()) {
        // Once the limit is reached, the remaining masks in registry order are ignored. Masks
        // skipped below for having no area do not use up a place.
        if (lists_.maskCount == SpriteMask::kMaxActiveMasks) break;
        Transform::WorldPose pose = RenderPose(mask->GetTransform(), alpha);
        // The size goes into the scale of the mask's local x and z, so the stored inverse takes a
        // world point into a space where the mask measures one unit each way.
        pose.scale *= Vec3(mask->size.x, 1, mask->size.y);
        const glm::mat4 m = PoseMatrix(pose);
        // A mask of zero width hides everything it would reveal; skipping it does the same.
        if (std::fabs(glm::determinant(m)) < 1e-12f) continue;
        lists_.maskInverse[lists_.maskCount++] = glm::inverse(m);
    }
}

int FrameBuilder::GatherMeshes() {
    const float alpha = RenderInterpolationAlpha();
    for (auto& list : lists_.instances) list.clear();
    lists_.casterCount.fill(0);
    // Casters first in each primitive's list, so the shadow pass draws a prefix of the buffer the
    // main pass draws whole.
    for (int pass = 0; pass < 2; ++pass) {
        for (MeshRenderer* r : RenderRegistry::Get().meshes.Items()) {
            // Pass 0 takes the casters and pass 1 the rest, so each renderer is considered in
            // exactly one pass. Casters A and C with a non-caster B between them, all of one
            // primitive, end up as A, C, B with a caster count of 2.
            if (r->castShadows != (pass == 0)) continue;
            const int type = static_cast<int>(r->mesh);
            if (type < 0 || type >= kPrimitiveTypeCount) continue;
            const glm::mat4 model = PoseMatrix(RenderPose(r->GetTransform(), alpha));
            const glm::mat3 linear(model);
            // Zero scale on an axis: flat, nothing to light, and no inverse for the normals.
            if (!Finite(model) || std::fabs(glm::determinant(linear)) < 1e-12f) continue;
            // Uneven scale would tilt normals off their surface if they went through the model
            // matrix. Under scale (2, 1, 1) the tangent (1, -1, 0) becomes (2, -1, 0) and the
            // normal (1, 1, 0) becomes (0.5, 1, 0), still at right angles. The length is not
            // preserved.
            const glm::mat3 normal = glm::inverseTranspose(linear);
            MeshInstance inst;
            for (int c = 0; c < 4; ++c) inst.model[c] = model[c];
            for (int c = 0; c < 3; ++c) inst.normal[c] = normal[c];
            // The material's alpha means nothing to an opaque mesh: it carries the emissive strength.
            inst.color = Color(Vec3(r->color), r->emissive);
            lists_.instances[static_cast<size_t>(type)].push_back(inst);
            // Counted only after the skips above, so the count matches the casters really stored
            // at the front of the list; FitShadow indexes the list by it.
            if (pass == 0) ++lists_.casterCount[static_cast<size_t>(type)];
        }
    }
    int total = 0;
    for (auto& list : lists_.instances) total += static_cast<int>(list.size());
    return total;
}

// The shadow map covers the casters only, seen along the light: whatever they shade lies inside
// that rectangle, and texels are not spent on open ground. Bounds are snapped to whole units so
// the map does not shimmer as characters move by small amounts.
void FrameBuilder::FitShadow() {
    lists_.shadows = false;
    if (!lists_.hasLight) return;
    // The look-at matrix needs an up vector that is not parallel to the view direction, so a
    // nearly vertical light uses +z instead of +y.
    const Vec3 up = std::fabs(lists_.lightDirection.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    // The eye can sit at the origin because only the orientation matters: the orthographic bounds
    // are fitted around the casters afterwards, and may reach behind the eye.
    const glm::mat4 view = glm::lookAtLH(Vec3(0), lists_.lightDirection, up);
    // The bounds start inside out, so the first caster sets both ends. If there is none they stay
    // that way, and the test after the loop leaves shadows off.
    Vec3 lo(1e30f), hi(-1e30f);
    for (int type = 0; type < kPrimitiveTypeCount; ++type) {
        const auto& list = lists_.instances[static_cast<size_t>(type)];
        for (int i = 0; i < lists_.casterCount[static_cast<size_t>(type)]; ++i) {
            const MeshInstance& inst = list[static_cast<size_t>(i)];
            const glm::mat4 model(inst.model[0], inst.model[1], inst.model[2], inst.model[3]);
            // Each caster counts as a sphere, so its rotation does not matter. Taking the largest
            // axis scale keeps a stretched mesh inside: radius 0.5 at scale (1, 4, 1) gives 2.
            const float r = boundingRadius_[static_cast<size_t>(type)] * MaxAxisScale(model);
            const Vec3 c = Vec3(view * inst.model[3]);
            lo = glm::min(lo, c - r);
            hi = glm::max(hi, c + r);
        }
    }
    if (!(lo.x <= hi.x)) return;
    // In light space, a range of 1.3 to 4.2 becomes 0.5 to 5.5. The extra half unit leaves a
    // margin and keeps the range from collapsing when both ends fall on the same whole number.
    lo = glm::floor(lo) - 0.5f;
    hi = glm::ceil(hi) + 0.5f;
    lists_.lightViewProjection = glm::orthoLH_NO(lo.x, hi.x, lo.y, hi.y, lo.z, hi.z) * view;
    lists_.shadows = Finite(lists_.lightViewProjection);
}

// Until the particle simulation lists its systems for others to read, the renderer keeps its own
// list, found by walking the loaded scenes. The walk only happens when the simulation's count of
// active systems no longer matches the list (a system was activated, deactivated or destroyed),
// so a steady frame does no walking.
void FrameBuilder::RefreshParticleSystems() {
    ParticleSimulation* sim = ParticleSimulation::Current();
    if (!sim) {
        particleSystems_.clear();
        return;
    }
    // The count alone would miss one system stopping while another starts, so each listed entry is
    // also checked for being alive and active.
    bool stale = particleSystems_.size() != sim->SystemCount();
    for (size_t i = 0; i < particleSystems_.size() && !stale; ++i) {
        ParticleSystem* ps = particleSystems_[i].Get();
        stale = !ps || !ps->IsActiveAndEnabled();
    }
    if (!stale) return;
    particleSystems_.clear();
    Engine* engine = Engine::CurrentOrNull();
    if (!engine) return;
    // A lambda cannot name itself, so it receives itself as a parameter in order to recurse. An
    // inactive entity ends the walk for its whole subtree.
    const auto walk = [this](auto& self, const Entity& e) -> void {
        if (!e.ActiveInHierarchy()) return;
        for (size_t i = 0; i < e.ComponentCount(); ++i)
            if (auto* ps = dynamic_cast<ParticleSystem*>(&e.ComponentAt(i)); ps && ps->IsActiveAndEnabled())
                particleSystems_.emplace_back(ps);
        for (size_t i = 0; i < e.ChildCount(); ++i) self(self, e.Child(i));
    };
    SceneManager& scenes = engine->Scenes();
    for (size_t s = 0; s < scenes.SceneCount(); ++s) {
        const Scene& scene = scenes.GetSceneAt(s);
        if (!scene.IsLoaded()) continue;
        for (size_t r = 0; r < scene.RootCount(); ++r) walk(walk, scene.Root(r));
    }
    const Scene& persistent = engine->PersistentScene();
    for (size_t r = 0; r < persistent.RootCount(); ++r) walk(walk, persistent.Root(r));
}

int FrameBuilder::GatherParticles() {
    int total = 0;
    for (auto& g : lists_.particleGroups) g.clear();
    RefreshParticleSystems();
    for (const Ref<ParticleSystem>& ref : particleSystems_) {
        const ParticleSystem* ps = ref.Get();
        if (!ps || ps->ParticleCount() == 0) continue;
        // These defaults also serve a system whose ParticleRenderer is absent or disabled: its
        // particles are still drawn, alpha blended and without glow.
        ParticleBlend blend = ParticleBlend::Alpha;
        float glow = 1;
        int texture = 3; // SoftParticle
        if (const auto* pr = ps->GetComponent<ParticleRenderer>(); pr && pr->Enabled()) {
            blend = pr->blendMode;
            texture = TextureSlot(pr->texture);
            glow = 1 + pr->emissive;
        }
        // The groups hold one block of kRenderTextureCount entries for alpha blending, then one
        // for additive, so additive particles with texture 2 go to kRenderTextureCount + 2.
        auto& group = lists_.particleGroups[static_cast<size_t>((blend == ParticleBlend::Additive ? kRenderTextureCount : 0) + texture)];
        ps->GetParticles(particleScratch_);
        for (const ParticleView& p : particleScratch_) {
            // Written as negated comparisons so that a NaN size or alpha is dropped along with
            // zero and negative ones. The total below still counts the dropped particles.
            if (!(p.size > 0) || !(p.color.w > 0)) continue;
            group.push_back({glm::vec4(p.position, p.size), Color(Vec3(p.color) * glow, p.color.w)});
        }
        total += static_cast<int>(particleScratch_.size());
    }
    return total;
}

// The corners must go round the quad in order, since the two triangles share the diagonal from
// corner 0 to corner 2. A run grows while the texture stays the same, and drawing order is kept:
// textures 1, 1, 2, 1 give runs of 12, 6 and 6 vertices.
void FrameBuilder::AddQuad(const Vec3 corners[4], Color color, float mask, int texture) {
    static constexpr Vec2 kUv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    static constexpr int kOrder[6] = {0, 1, 2, 0, 2, 3};
    if (lists_.spriteRuns.empty() || lists_.spriteRuns.back().texture != texture)
        lists_.spriteRuns.push_back({texture, static_cast<int>(lists_.spriteVertices.size()), 0});
    for (int i : kOrder) lists_.spriteVertices.push_back({corners[i], kUv[i], color, mask});
    lists_.spriteRuns.back().count += 6;
}

void FrameBuilder::AddLine(const LineRenderer& line, const CameraFrame& frame) {
    if (line.points.size() < 2 || !(line.width > 0)) return;
    linePoints_.clear();
    if (line.useWorldSpace) {
        linePoints_.insert(linePoints_.end(), line.points.begin(), line.points.end());
    } else {
        const glm::mat4 m = PoseMatrix(RenderPose(line.GetTransform(), RenderInterpolationAlpha()));
        for (const Vec3& p : line.points) linePoints_.push_back(Vec3(m * glm::vec4(p, 1)));
    }
    float total = 0;
    for (size_t i = 1; i < linePoints_.size(); ++i) total += glm::length(linePoints_[i] - linePoints_[i - 1]);
    // The total length divides the texture coordinate below, so a line whose points all coincide,
    // or that has a non-finite point, is left out before any vertex is added.
    if (!(total > 0) || !std::isfinite(total)) return;

    const int texture = TextureSlot(line.texture);
    const Color colour(Vec3(line.color) * (1 + line.emissive), line.color.w);
    const float half = line.width * 0.5f;
    // Side offsets per point: across the line and across the view, so the ribbon faces the camera.
    Vec3 lastSide = frame.right;
    // An inner point takes its direction from both neighbours, which evens out the bend; an end
    // point has only its one segment. Calls must follow the order of the points, because lastSide
    // carries over from one to the next.
    const auto sideAt = [&](size_t i) {
        const size_t a = i == 0 ? 0 : i - 1, b = std::min(i + 1, linePoints_.size() - 1);
        const Vec3 tangent = linePoints_[b] - linePoints_[a];
        const Vec3 toEye = frame.orthographic ? -frame.forward : frame.position - linePoints_[i];
        const Vec3 side = glm::cross(tangent, toEye);
        const float len = glm::length(side);
        // Looking straight down the line: keep the last good side rather than a NaN.
        if (len > 1e-6f) lastSide = side / len;
        return lastSide * half;
    };
    // Lines open their own run and write vertices directly, because AddQuad always maps the whole
    // texture onto one quad, while a ribbon spreads it along its length.
    if (lists_.spriteRuns.empty() || lists_.spriteRuns.back().texture != texture)
        lists_.spriteRuns.push_back({texture, static_cast<int>(lists_.spriteVertices.size()), 0});
    const float uScale = line.textureMode == LineTextureMode::Tile ? 1.0f / line.width : 1.0f / total;
    float along = 0;
    Vec3 side0 = sideAt(0);
    for (size_t i = 1; i < linePoints_.size(); ++i) {
        const Vec3 side1 = sideAt(i);
        const float length = glm::length(linePoints_[i] - linePoints_[i - 1]);
        const float u0 = along * uScale + line.textureOffset.x;
        const float u1 = (along + length) * uScale + line.textureOffset.x;
        const float v0 = line.textureOffset.y, v1 = 1 + line.textureOffset.y;
        const Vec3& p0 = linePoints_[i - 1];
        const Vec3& p1 = linePoints_[i];
        const SpriteVertex q[4] = {{p0 - side0, {u0, v0}, colour, 0}, {p1 - side1, {u1, v0}, colour, 0},
                                   {p1 + side1, {u1, v1}, colour, 0}, {p0 + side0, {u0, v1}, colour, 0}};
        for (int k : {0, 1, 2, 0, 2, 3}) lists_.spriteVertices.push_back(q[k]);
        lists_.spriteRuns.back().count += 6;
        along += length;
        // The next segment starts with the same offset this one ended with, so neighbouring quads
        // share an edge and the ribbon has no gaps at its bends.
        side0 = side1;
    }
}

void FrameBuilder::GatherSprites(CameraFrame& frame) {
    // A marker run that matches no texture, so this camera's first quad never joins the previous
    // camera's last run; it is dropped below.
    const size_t runsBefore = lists_.spriteRuns.size();
    lists_.spriteRuns.push_back({-1, static_cast<int>(lists_.spriteVertices.size()), 0});
    RenderRegistry& reg = RenderRegistry::Get();
    // Lines go in before sprites, so they come first among this camera's runs.
    for (LineRenderer* line : reg.lines.Items()) AddLine(*line, frame);
    const float alpha = RenderInterpolationAlpha();
    for (SpriteRenderer* s : reg.sprites.Items()) {
        const Transform::WorldPose pose = RenderPose(s->GetTransform(), alpha);
        const float hx = s->size.x * 0.5f, hy = s->size.y * 0.5f;
        Vec3 corners[4];
        // An upward sprite lies in its own xz plane and follows the full pose. Any other facing
        // ignores the entity's rotation and uses the camera's right and up axes with the pose's x
        // and y scale.
        if (s->facing == SpriteFacing::Up) {
            const glm::mat4 m = PoseMatrix(pose);
            const Vec3 local[4] = {{-hx, 0, -hy}, {hx, 0, -hy}, {hx, 0, hy}, {-hx, 0, hy}};
            for (int i = 0; i < 4; ++i) corners[i] = Vec3(m * glm::vec4(local[i], 1));
        } else {
            const Vec3 r = frame.right * hx * pose.scale.x, u = frame.up * hy * pose.scale.y;
            corners[0] = pose.position - r - u;
            corners[1] = pose.position + r - u;
            corners[2] = pose.position + r + u;
            corners[3] = pose.position - r + u;
        }
        // One non-finite term spoils the whole sum, so a single test covers two opposite corners.
        if (!std::isfinite(corners[0].x + corners[2].x + corners[0].y + corners[2].y + corners[0].z + corners[2].z)) continue;
        const float mask = static_cast<float>(static_cast<int>(s->maskInteraction));
        AddQuad(corners, Color(Vec3(s->color) * (1 + s->emissive), s->color.w), mask, TextureSlot(s->sprite));
    }
    // Drop the marker.
    lists_.spriteRuns.erase(std::remove_if(lists_.spriteRuns.begin() + static_cast<std::ptrdiff_t>(runsBefore), lists_.spriteRuns.end(),
                                     [](const SpriteRun& r) { return r.count == 0 || r.texture < 0; }),
                      lists_.spriteRuns.end());
    // Taken after the marker is gone, which shifts this camera's runs down by one. With 3 runs
    // before, the marker sat at index 3 and two new runs at 4 and 5; they end at 3 and 4, giving
    // first 3 and count 2.
    frame.runFirst = static_cast<int>(runsBefore);
    frame.runCount = static_cast<int>(lists_.spriteRuns.size() - runsBefore);
}

} // namespace sb
