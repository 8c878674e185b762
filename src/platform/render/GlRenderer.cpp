#include "platform/render/GlRenderer.h"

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
#include "platform/render/RenderPose.h"
#include "platform/render/RenderRegistry.h"
#include "platform/render/RenderShaders.h"
#include "platform/render/SpriteMask.h"
#include "platform/render/SpriteRenderer.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace sb {

namespace {

bool Finite(const glm::mat4& m) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!std::isfinite(m[c][r])) return false;
    return true;
}

float MaxAxisScale(const glm::mat4& m) {
    return std::max({glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))});
}

void* AttribOffset(size_t bytes) { return reinterpret_cast<void*>(bytes); }

} // namespace

GlRenderer::GlRenderer() {
    for (int i = 0; i < kPrimitiveTypeCount; ++i) {
        meshData_[static_cast<size_t>(i)] = BuildPrimitive(static_cast<PrimitiveType>(i));
        boundingRadius_[static_cast<size_t>(i)] = meshData_[static_cast<size_t>(i)].boundingRadius;
        instances_[static_cast<size_t>(i)].reserve(64);
    }
    cameras_.reserve(8);
    spriteVertices_.reserve(1024);
    spriteRuns_.reserve(32);
    linePoints_.reserve(64);
    particleScratch_.reserve(1024);
    overlays_.reserve(8);
}

GlRenderer::~GlRenderer() {
    // Deleting names of a context that is no longer current would delete someone else's objects,
    // or crash in a driver without one; a gone context took its objects with it.
    if (gpuReady_ && context_ && SDL_GL_GetCurrentContext() == context_) DeleteGpu();
}

void GlRenderer::SetTarget(int width, int height) { target_ = {std::max(width, 0), std::max(height, 0)}; }

void GlRenderer::AddOverlayPass(IRenderPass* pass) {
    if (pass && std::find(overlays_.begin(), overlays_.end(), pass) == overlays_.end()) overlays_.push_back(pass);
}

void GlRenderer::RemoveOverlayPass(IRenderPass* pass) {
    overlays_.erase(std::remove(overlays_.begin(), overlays_.end(), pass), overlays_.end());
}

// --- CPU side --------------------------------------------------------------------------------

unsigned GlRenderer::GeneratedTexture(std::string_view name) const {
    for (int i = 0; i < kTextureCount; ++i)
        if (TextureImage::kNames[i] == name) return textures_[static_cast<size_t>(i)];
    return 0;
}

int GlRenderer::TextureSlot(std::string_view name) {
    for (int i = 0; i < kTextureCount; ++i)
        if (TextureImage::kNames[i] == name) return i;
    // A typo in content shows as a white shape, and is reported once per name, not every frame.
    if (std::find(warnedTextures_.begin(), warnedTextures_.end(), name) == warnedTextures_.end()) {
        warnedTextures_.emplace_back(name);
        Log::Warning("no texture named \"" + std::string(name) + "\"; drawing it white");
    }
    return 0;
}

void GlRenderer::BuildFrame() {
    RenderRegistry& reg = RenderRegistry::Get();
    counts_ = {};

    // Cameras by depth; ties keep activation order. Insertion sort: a handful of cameras, and
    // std::stable_sort may allocate.
    cameras_.clear();
    const float aspect = target_.height > 0 ? static_cast<float>(target_.width) / static_cast<float>(target_.height) : 0;
    for (Camera* cam : reg.cameras.Items()) {
        glm::mat4 view, projection;
        if (!cam->Matrices(aspect, view, projection)) continue;
        const Transform::WorldPose pose = RenderPose(cam->GetTransform(), RenderInterpolationAlpha());
        CameraFrame f{};
        f.camera = cam;
        f.viewProjection = projection * view;
        f.position = pose.position;
        f.forward = pose.rotation * Vec3(0, 0, 1);
        f.right = pose.rotation * Vec3(1, 0, 0);
        f.up = pose.rotation * Vec3(0, 1, 0);
        f.orthographic = cam->orthographic;
        cameras_.push_back(f);
        for (size_t i = cameras_.size() - 1; i > 0 && cameras_[i - 1].camera->depth > cameras_[i].camera->depth; --i)
            std::swap(cameras_[i - 1], cameras_[i]);
    }
    counts_.cameras = static_cast<int>(cameras_.size());

    hasLight_ = false;
    for (Light* light : reg.lights.Items()) {
        hasLight_ = true;
        lightDirection_ = light->Direction();
        lightColor_ = Vec3(light->color) * light->intensity;
        ambient_ = Vec3(light->ambient);
        break;
    }
    if (!hasLight_) {
        lightColor_ = Vec3(0);
        ambient_ = Vec3(1);
    }

    GatherMeshes();
    FitShadow();
    GatherParticles();

    maskCount_ = 0;
    const float alpha = RenderInterpolationAlpha();
    for (SpriteMask* mask : reg.masks.Items()) {
        if (maskCount_ == SpriteMask::kMaxActiveMasks) break;
        Transform::WorldPose pose = RenderPose(mask->GetTransform(), alpha);
        pose.scale *= Vec3(mask->size.x, 1, mask->size.y);
        const glm::mat4 m = PoseMatrix(pose);
        // A mask of zero width hides everything it would reveal; skipping it does the same.
        if (std::fabs(glm::determinant(m)) < 1e-12f) continue;
        maskInverse_[maskCount_++] = glm::inverse(m);
    }

    spriteVertices_.clear();
    spriteRuns_.clear();
    for (CameraFrame& f : cameras_) GatherSprites(f);
}

void GlRenderer::GatherMeshes() {
    const float alpha = RenderInterpolationAlpha();
    for (auto& list : instances_) list.clear();
    casterCount_.fill(0);
    // Casters first in each primitive's list, so the shadow pass draws a prefix of the buffer the
    // main pass draws whole.
    for (int pass = 0; pass < 2; ++pass) {
        for (MeshRenderer* r : RenderRegistry::Get().meshes.Items()) {
            if (r->castShadows != (pass == 0)) continue;
            const int type = static_cast<int>(r->mesh);
            if (type < 0 || type >= kPrimitiveTypeCount) continue;
            const glm::mat4 model = PoseMatrix(RenderPose(r->GetTransform(), alpha));
            const glm::mat3 linear(model);
            // Zero scale on an axis: flat, nothing to light, and no inverse for the normals.
            if (!Finite(model) || std::fabs(glm::determinant(linear)) < 1e-12f) continue;
            const glm::mat3 normal = glm::inverseTranspose(linear);
            MeshInstance inst;
            for (int c = 0; c < 4; ++c) inst.model[c] = model[c];
            for (int c = 0; c < 3; ++c) inst.normal[c] = normal[c];
            inst.color = r->color;
            instances_[static_cast<size_t>(type)].push_back(inst);
            if (pass == 0) ++casterCount_[static_cast<size_t>(type)];
        }
    }
    for (auto& list : instances_) counts_.meshInstances += static_cast<int>(list.size());
}

// The shadow map covers the casters only, seen along the light: whatever they shade lies inside
// that rectangle, and texels are not spent on open ground. Bounds are snapped to whole units so
// the map does not shimmer as characters move by small amounts.
void GlRenderer::FitShadow() {
    shadows_ = false;
    if (!hasLight_) return;
    const Vec3 up = std::fabs(lightDirection_.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    const glm::mat4 view = glm::lookAtLH(Vec3(0), lightDirection_, up);
    Vec3 lo(1e30f), hi(-1e30f);
    for (int type = 0; type < kPrimitiveTypeCount; ++type) {
        const auto& list = instances_[static_cast<size_t>(type)];
        for (int i = 0; i < casterCount_[static_cast<size_t>(type)]; ++i) {
            const MeshInstance& inst = list[static_cast<size_t>(i)];
            const glm::mat4 model(inst.model[0], inst.model[1], inst.model[2], inst.model[3]);
            const float r = boundingRadius_[static_cast<size_t>(type)] * MaxAxisScale(model);
            const Vec3 c = Vec3(view * inst.model[3]);
            lo = glm::min(lo, c - r);
            hi = glm::max(hi, c + r);
        }
    }
    if (!(lo.x <= hi.x)) return;
    lo = glm::floor(lo) - 0.5f;
    hi = glm::ceil(hi) + 0.5f;
    lightViewProjection_ = glm::orthoLH_NO(lo.x, hi.x, lo.y, hi.y, lo.z, hi.z) * view;
    shadows_ = Finite(lightViewProjection_);
}

// Until the particle simulation lists its systems for others to read, the renderer keeps its own
// list, found by walking the loaded scenes. The walk only happens when the simulation's count of
// active systems no longer matches the list (a system was activated, deactivated or destroyed),
// so a steady frame does no walking.
void GlRenderer::RefreshParticleSystems() {
    ParticleSimulation* sim = ParticleSimulation::Current();
    if (!sim) {
        particleSystems_.clear();
        return;
    }
    bool stale = particleSystems_.size() != sim->SystemCount();
    for (size_t i = 0; i < particleSystems_.size() && !stale; ++i) {
        ParticleSystem* ps = particleSystems_[i].Get();
        stale = !ps || !ps->IsActiveAndEnabled();
    }
    if (!stale) return;
    particleSystems_.clear();
    Engine* engine = Engine::CurrentOrNull();
    if (!engine) return;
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

void GlRenderer::GatherParticles() {
    for (auto& g : particleGroups_) g.clear();
    RefreshParticleSystems();
    for (const Ref<ParticleSystem>& ref : particleSystems_) {
        const ParticleSystem* ps = ref.Get();
        if (!ps || ps->ParticleCount() == 0) continue;
        ParticleBlend blend = ParticleBlend::Alpha;
        int texture = 3; // SoftParticle
        if (const auto* pr = ps->GetComponent<ParticleRenderer>(); pr && pr->Enabled()) {
            blend = pr->blendMode;
            texture = TextureSlot(pr->texture);
        }
        auto& group = particleGroups_[static_cast<size_t>((blend == ParticleBlend::Additive ? kTextureCount : 0) + texture)];
        ps->GetParticles(particleScratch_);
        for (const ParticleView& p : particleScratch_) {
            if (!(p.size > 0) || !(p.color.w > 0)) continue;
            group.push_back({glm::vec4(p.position, p.size), p.color});
        }
        counts_.particles += static_cast<int>(particleScratch_.size());
    }
}

void GlRenderer::AddQuad(const Vec3 corners[4], Color color, float mask, int texture) {
    static constexpr Vec2 kUv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    static constexpr int kOrder[6] = {0, 1, 2, 0, 2, 3};
    if (spriteRuns_.empty() || spriteRuns_.back().texture != texture)
        spriteRuns_.push_back({texture, static_cast<int>(spriteVertices_.size()), 0});
    for (int i : kOrder) spriteVertices_.push_back({corners[i], kUv[i], color, mask});
    spriteRuns_.back().count += 6;
}

void GlRenderer::AddLine(const LineRenderer& line, const CameraFrame& frame) {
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
    if (!(total > 0) || !std::isfinite(total)) return;

    const int texture = TextureSlot(line.texture);
    const float half = line.width * 0.5f;
    // Side offsets per point: across the line and across the view, so the ribbon faces the camera.
    Vec3 lastSide = frame.right;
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
    if (spriteRuns_.empty() || spriteRuns_.back().texture != texture)
        spriteRuns_.push_back({texture, static_cast<int>(spriteVertices_.size()), 0});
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
        const SpriteVertex q[4] = {{p0 - side0, {u0, v0}, line.color, 0}, {p1 - side1, {u1, v0}, line.color, 0},
                                   {p1 + side1, {u1, v1}, line.color, 0}, {p0 + side0, {u0, v1}, line.color, 0}};
        for (int k : {0, 1, 2, 0, 2, 3}) spriteVertices_.push_back(q[k]);
        spriteRuns_.back().count += 6;
        along += length;
        side0 = side1;
    }
}

void GlRenderer::GatherSprites(CameraFrame& frame) {
    // A marker run that matches no texture, so this camera's first quad never joins the previous
    // camera's last run; it is dropped below.
    const size_t runsBefore = spriteRuns_.size();
    spriteRuns_.push_back({-1, static_cast<int>(spriteVertices_.size()), 0});
    RenderRegistry& reg = RenderRegistry::Get();
    for (LineRenderer* line : reg.lines.Items()) AddLine(*line, frame);
    const float alpha = RenderInterpolationAlpha();
    for (SpriteRenderer* s : reg.sprites.Items()) {
        const Transform::WorldPose pose = RenderPose(s->GetTransform(), alpha);
        const float hx = s->size.x * 0.5f, hy = s->size.y * 0.5f;
        Vec3 corners[4];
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
        if (!std::isfinite(corners[0].x + corners[2].x + corners[0].y + corners[2].y + corners[0].z + corners[2].z)) continue;
        const float mask = static_cast<float>(static_cast<int>(s->maskInteraction));
        AddQuad(corners, s->color, mask, TextureSlot(s->sprite));
    }
    // Drop the marker.
    spriteRuns_.erase(std::remove_if(spriteRuns_.begin() + static_cast<std::ptrdiff_t>(runsBefore), spriteRuns_.end(),
                                     [](const SpriteRun& r) { return r.count == 0 || r.texture < 0; }),
                      spriteRuns_.end());
    frame.runFirst = static_cast<int>(runsBefore);
    frame.runCount = static_cast<int>(spriteRuns_.size() - runsBefore);
}

// --- GL side ---------------------------------------------------------------------------------

void GlRenderer::ForgetGpuResources() {
    gpuMeshes_.fill({});
    textures_.fill(0);
    shadowFramebuffer_ = shadowDepth_ = 0;
    spriteVao_ = spriteBuffer_ = 0;
    particleVao_ = particleQuad_ = particleBuffer_ = 0;
    for (GlShader* sh : {&meshShader_, &shadowShader_, &spriteShader_, &particleShader_}) sh->Abandon();
    gpuReady_ = false;
    context_ = nullptr;
}

void GlRenderer::DeleteGpu() {
    for (GpuMesh& m : gpuMeshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vertices);
        glDeleteBuffers(1, &m.indices);
        glDeleteBuffers(1, &m.instances);
    }
    glDeleteTextures(kTextureCount, textures_.data());
    glDeleteFramebuffers(1, &shadowFramebuffer_);
    glDeleteTextures(1, &shadowDepth_);
    glDeleteVertexArrays(1, &spriteVao_);
    glDeleteBuffers(1, &spriteBuffer_);
    glDeleteVertexArrays(1, &particleVao_);
    glDeleteBuffers(1, &particleQuad_);
    glDeleteBuffers(1, &particleBuffer_);
    meshShader_ = GlShader();
    shadowShader_ = GlShader();
    spriteShader_ = GlShader();
    particleShader_ = GlShader();
    ForgetGpuResources();
}

bool GlRenderer::EnsureGpu() {
    void* current = SDL_GL_GetCurrentContext();
    if (!current) {
        if (!warnedNoContext_) Log::Warning("renderer: no GL context is current, nothing is drawn");
        warnedNoContext_ = true;
        return false;
    }
    warnedNoContext_ = false;
    // A different context than the one the objects were made in: the old one is gone (or not
    // ours to touch), so start over in this one.
    if (gpuReady_ && current != context_) ForgetGpuResources();
    if (gpuReady_) return true;
    if (!error_.empty()) return false;
    if (!BuildGpu()) {
        Log::Error("renderer: " + error_);
        return false;
    }
    context_ = current;
    gpuReady_ = true;
    return true;
}

bool GlRenderer::BuildGpu() {
    const auto build = [this](GlShader& sh, const ShaderSource& src) {
        std::string err;
        if (sh.Build(src.vertex, src.fragment, err)) return true;
        error_ = std::string("the ") + src.name + " shader did not build: " + err;
        return false;
    };
    if (!build(meshShader_, shaders::kMesh) || !build(shadowShader_, shaders::kShadow) ||
        !build(spriteShader_, shaders::kSprite) || !build(particleShader_, shaders::kParticle))
        return false;

    const unsigned mp = meshShader_.Program();
    meshU_ = {glGetUniformLocation(mp, "uViewProjection"), glGetUniformLocation(mp, "uLightViewProjection"),
              glGetUniformLocation(mp, "uLightDirection"), glGetUniformLocation(mp, "uLightColor"),
              glGetUniformLocation(mp, "uAmbient"), glGetUniformLocation(mp, "uCameraPosition"),
              glGetUniformLocation(mp, "uCameraForward"), glGetUniformLocation(mp, "uOrthographic"),
              glGetUniformLocation(mp, "uShadows"), glGetUniformLocation(mp, "uShadowTexel"),
              glGetUniformLocation(mp, "uShadowMap")};
    shadowViewProjection_ = shadowShader_.Uniform("uLightViewProjection");
    spriteU_ = {spriteShader_.Uniform("uViewProjection"), spriteShader_.Uniform("uTexture"),
                spriteShader_.Uniform("uMaskInverse"), spriteShader_.Uniform("uMaskCount")};
    particleU_ = {particleShader_.Uniform("uViewProjection"), particleShader_.Uniform("uCameraRight"),
                  particleShader_.Uniform("uCameraUp"), particleShader_.Uniform("uTexture")};

    // Primitives: vertices and indices once, and an instance buffer whose attribute layout is
    // fixed in the mesh's vertex array.
    for (int i = 0; i < kPrimitiveTypeCount; ++i) {
        const MeshData& data = meshData_[static_cast<size_t>(i)];
        GpuMesh& m = gpuMeshes_[static_cast<size_t>(i)];
        glGenVertexArrays(1, &m.vao);
        glBindVertexArray(m.vao);
        glGenBuffers(1, &m.vertices);
        glBindBuffer(GL_ARRAY_BUFFER, m.vertices);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                     data.vertices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), AttribOffset(offsetof(MeshVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), AttribOffset(offsetof(MeshVertex, normal)));
        glGenBuffers(1, &m.indices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)),
                     data.indices.data(), GL_STATIC_DRAW);
        m.indexCount = static_cast<int>(data.indices.size());
        glGenBuffers(1, &m.instances);
        glBindBuffer(GL_ARRAY_BUFFER, m.instances);
        for (unsigned c = 0; c < 4; ++c) {
            glEnableVertexAttribArray(3 + c);
            glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                                  AttribOffset(offsetof(MeshInstance, model) + c * sizeof(glm::vec4)));
            glVertexAttribDivisor(3 + c, 1);
        }
        glEnableVertexAttribArray(7);
        glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance), AttribOffset(offsetof(MeshInstance, color)));
        glVertexAttribDivisor(7, 1);
        for (unsigned c = 0; c < 3; ++c) {
            glEnableVertexAttribArray(8 + c);
            glVertexAttribPointer(8 + c, 3, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                                  AttribOffset(offsetof(MeshInstance, normal) + c * sizeof(glm::vec3)));
            glVertexAttribDivisor(8 + c, 1);
        }
    }

    glGenVertexArrays(1, &spriteVao_);
    glBindVertexArray(spriteVao_);
    glGenBuffers(1, &spriteBuffer_);
    glBindBuffer(GL_ARRAY_BUFFER, spriteBuffer_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), AttribOffset(offsetof(SpriteVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), AttribOffset(offsetof(SpriteVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), AttribOffset(offsetof(SpriteVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), AttribOffset(offsetof(SpriteVertex, mask)));

    glGenVertexArrays(1, &particleVao_);
    glBindVertexArray(particleVao_);
    glGenBuffers(1, &particleQuad_);
    glBindBuffer(GL_ARRAY_BUFFER, particleQuad_);
    const float corners[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenBuffers(1, &particleBuffer_);
    glBindVertexArray(0);

    glGenTextures(kTextureCount, textures_.data());
    for (int i = 0; i < kTextureCount; ++i) {
        TextureImage img;
        TextureImage::Generate(TextureImage::kNames[i], img);
        glBindTexture(GL_TEXTURE_2D, textures_[static_cast<size_t>(i)]);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Repeat: tiled lines run u far past 1.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }

    glGenTextures(1, &shadowDepth_);
    glBindTexture(GL_TEXTURE_2D, shadowDepth_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    GLint previous = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &shadowFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowDepth_, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (!complete) {
        // Drawing goes on without shadows rather than not at all.
        Log::Warning("renderer: the shadow map framebuffer is incomplete; shadows are off");
        glDeleteFramebuffers(1, &shadowFramebuffer_);
        shadowFramebuffer_ = 0;
    }
    return true;
}

void GlRenderer::Render() {
    RenderStats::drawCalls = 0;
    if (target_.width <= 0 || target_.height <= 0 || !EnsureGpu()) {
        counts_ = {};
        RenderStats::lastFrameDrawCalls = lastFrameDrawCalls_ = 0;
        return;
    }
    BuildFrame();
    Submit();
    for (IRenderPass* pass : overlays_) pass->Draw(target_);
    lastFrameDrawCalls_ = RenderStats::drawCalls;
    RenderStats::lastFrameDrawCalls = lastFrameDrawCalls_;
}

void GlRenderer::Submit() {
    GLint drawFramebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);

    for (int i = 0; i < kPrimitiveTypeCount; ++i) {
        const auto& list = instances_[static_cast<size_t>(i)];
        if (list.empty()) continue;
        glBindBuffer(GL_ARRAY_BUFFER, gpuMeshes_[static_cast<size_t>(i)].instances);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.size() * sizeof(MeshInstance)), list.data(), GL_STREAM_DRAW);
    }
    if (!spriteVertices_.empty()) {
        glBindBuffer(GL_ARRAY_BUFFER, spriteBuffer_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(spriteVertices_.size() * sizeof(SpriteVertex)),
                     spriteVertices_.data(), GL_STREAM_DRAW);
    }
    size_t particleTotal = 0;
    for (const auto& g : particleGroups_) particleTotal += g.size();
    if (particleTotal > 0) {
        glBindBuffer(GL_ARRAY_BUFFER, particleBuffer_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleTotal * sizeof(ParticleInstance)), nullptr, GL_STREAM_DRAW);
        size_t offset = 0;
        for (const auto& g : particleGroups_) {
            if (g.empty()) continue;
            glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset * sizeof(ParticleInstance)),
                            static_cast<GLsizeiptr>(g.size() * sizeof(ParticleInstance)), g.data());
            offset += g.size();
        }
    }

    if (shadows_ && shadowFramebuffer_) DrawShadowMap();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
    glViewport(0, 0, target_.width, target_.height);

    if (cameras_.empty()) {
        // Nothing looks at the world: show a clean black frame rather than whatever was there.
        glDepthMask(GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (const CameraFrame& f : cameras_) DrawCamera(f, drawFramebuffer);

    // The state overlays start from.
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glActiveTexture(GL_TEXTURE0);
}

void GlRenderer::DrawShadowMap() {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
    glViewport(0, 0, kShadowMapSize, kShadowMapSize);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Both faces cast, so planes and open shapes shade too; the offset keeps lit faces from
    // shadowing themselves.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    shadowShader_.Use();
    glUniformMatrix4fv(shadowViewProjection_, 1, GL_FALSE, glm::value_ptr(lightViewProjection_));
    for (int i = 0; i < kPrimitiveTypeCount; ++i) {
        const int casters = casterCount_[static_cast<size_t>(i)];
        if (casters == 0) continue;
        const GpuMesh& m = gpuMeshes_[static_cast<size_t>(i)];
        glBindVertexArray(m.vao);
        glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, nullptr, casters);
        ++RenderStats::drawCalls;
        ++counts_.shadowDraws;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void GlRenderer::DrawCamera(const CameraFrame& f, int /*drawFramebuffer*/) {
    const Camera& cam = *f.camera;
    glDepthMask(GL_TRUE);
    if (cam.clearFlags == CameraClear::SolidColor) {
        glClearColor(cam.clearColor.x, cam.clearColor.y, cam.clearColor.z, cam.clearColor.w);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (cam.clearFlags == CameraClear::Depth) {
        glClear(GL_DEPTH_BUFFER_BIT);
    }

    // Opaque primitives.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW); // meshes wind clockwise seen from outside (left-handed world)
    meshShader_.Use();
    glUniformMatrix4fv(meshU_.viewProjection, 1, GL_FALSE, glm::value_ptr(f.viewProjection));
    glUniformMatrix4fv(meshU_.lightViewProjection, 1, GL_FALSE, glm::value_ptr(lightViewProjection_));
    glUniform3fv(meshU_.lightDirection, 1, glm::value_ptr(lightDirection_));
    glUniform3fv(meshU_.lightColor, 1, glm::value_ptr(lightColor_));
    glUniform3fv(meshU_.ambient, 1, glm::value_ptr(ambient_));
    glUniform3fv(meshU_.cameraPosition, 1, glm::value_ptr(f.position));
    glUniform3fv(meshU_.cameraForward, 1, glm::value_ptr(f.forward));
    glUniform1f(meshU_.orthographic, f.orthographic ? 1.0f : 0.0f);
    glUniform1f(meshU_.shadows, shadows_ && shadowFramebuffer_ ? 1.0f : 0.0f);
    glUniform2f(meshU_.shadowTexel, 1.0f / kShadowMapSize, 1.0f / kShadowMapSize);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowDepth_);
    glUniform1i(meshU_.shadowMap, 1);
    for (int i = 0; i < kPrimitiveTypeCount; ++i) {
        const auto& list = instances_[static_cast<size_t>(i)];
        if (list.empty()) continue;
        const GpuMesh& m = gpuMeshes_[static_cast<size_t>(i)];
        glBindVertexArray(m.vao);
        glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, nullptr, static_cast<GLsizei>(list.size()));
        ++RenderStats::drawCalls;
        ++counts_.meshDraws;
    }
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_CULL_FACE);

    // Lines and sprites: blended over the opaque scene, tested against its depth, writing none.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (f.runCount > 0) {
        spriteShader_.Use();
        glUniformMatrix4fv(spriteU_.viewProjection, 1, GL_FALSE, glm::value_ptr(f.viewProjection));
        glUniform1i(spriteU_.texture, 0);
        if (maskCount_ > 0) glUniformMatrix4fv(spriteU_.maskInverse, maskCount_, GL_FALSE, glm::value_ptr(maskInverse_[0]));
        glUniform1i(spriteU_.maskCount, maskCount_);
        glBindVertexArray(spriteVao_);
        for (int r = f.runFirst; r < f.runFirst + f.runCount; ++r) {
            const SpriteRun& run = spriteRuns_[static_cast<size_t>(r)];
            glBindTexture(GL_TEXTURE_2D, textures_[static_cast<size_t>(run.texture)]);
            glDrawArrays(GL_TRIANGLES, run.first, run.count);
            ++RenderStats::drawCalls;
            ++counts_.spriteDraws;
        }
    }

    // Particles: alpha groups first, then additive ones, which only brighten.
    bool particleSetUp = false;
    size_t offset = 0;
    for (int g = 0; g < kParticleGroups; ++g) {
        const auto& group = particleGroups_[static_cast<size_t>(g)];
        if (group.empty()) continue;
        if (!particleSetUp) {
            particleShader_.Use();
            glUniformMatrix4fv(particleU_.viewProjection, 1, GL_FALSE, glm::value_ptr(f.viewProjection));
            glUniform3fv(particleU_.cameraRight, 1, glm::value_ptr(f.right));
            glUniform3fv(particleU_.cameraUp, 1, glm::value_ptr(f.up));
            glUniform1i(particleU_.texture, 0);
            glBindVertexArray(particleVao_);
            glBindBuffer(GL_ARRAY_BUFFER, particleBuffer_);
            glEnableVertexAttribArray(1);
            glEnableVertexAttribArray(2);
            glVertexAttribDivisor(1, 1);
            glVertexAttribDivisor(2, 1);
            particleSetUp = true;
        }
        const bool additive = g >= kTextureCount;
        if (additive) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        else glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        const size_t base = offset * sizeof(ParticleInstance);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), AttribOffset(base + offsetof(ParticleInstance, centreSize)));
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), AttribOffset(base + offsetof(ParticleInstance, color)));
        glBindTexture(GL_TEXTURE_2D, textures_[static_cast<size_t>(g % kTextureCount)]);
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(group.size()));
        ++RenderStats::drawCalls;
        ++counts_.particleDraws;
        offset += group.size();
    }
    glDepthMask(GL_TRUE);
}

} // namespace sb
