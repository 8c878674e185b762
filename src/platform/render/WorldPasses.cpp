/*
 * Turns a frame's finished lists into GL calls. Draw fills the vertex buffers once, and the shadow
 * map and each camera then read from them, so Upload has to run first. Within a camera the order
 * matters too: DrawMeshes lays down the depth that DrawSprites and DrawParticles test against, and
 * DrawCamera sets the blending and depth mask for those two. Each draw call adds to both the
 * global and the frame's counters.
 */
#include "platform/render/WorldPasses.h"

#include "platform/render/Camera.h"
#include "platform/render/GlResources.h"

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include <cstddef>

namespace sb {

namespace {
// With a buffer bound to GL_ARRAY_BUFFER, GL reads the pointer argument as a byte offset into that
// buffer.
void* AttribOffset(size_t bytes) { return reinterpret_cast<void*>(bytes); }
} // namespace

void WorldPasses::Draw(const FrameTarget& target) {
    // The caller's framebuffer need not be 0, so it is remembered before DrawShadowMap binds its
    // own.
    GLint drawFramebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    Upload();

    if (lists_.shadows && gl_.Shadow().framebuffer) DrawShadowMap();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
    // Needed after the shadow pass, which leaves the viewport at the shadow map's size.
    glViewport(0, 0, target.width, target.height);

    if (lists_.cameras.empty()) {
        // Nothing looks at the world: show a clean black frame rather than whatever was there.
        glDepthMask(GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (const CameraFrame& f : lists_.cameras) DrawCamera(f);

    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glActiveTexture(GL_TEXTURE0);
}

void WorldPasses::Upload() {
    for (int i = 0; i < kPrimitiveTypeCount; ++i) {
        const auto& list = lists_.instances[static_cast<size_t>(i)];
        if (list.empty()) continue;
        glBindBuffer(GL_ARRAY_BUFFER, gl_.Mesh(i).instances);
        // Replacing the whole store each frame lets the driver keep the old one for draws still in
        // flight instead of waiting for them.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.size() * sizeof(MeshInstance)), list.data(), GL_STREAM_DRAW);
    }
    if (!lists_.spriteVertices.empty()) {
        glBindBuffer(GL_ARRAY_BUFFER, gl_.SpritePass().buffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(lists_.spriteVertices.size() * sizeof(SpriteVertex)),
                     lists_.spriteVertices.data(), GL_STREAM_DRAW);
    }
    size_t particleTotal = 0;
    for (const auto& g : lists_.particleGroups) particleTotal += g.size();
    // The old store may stay: DrawParticles skips empty groups and so never reads it.
    if (particleTotal == 0) return;
    glBindBuffer(GL_ARRAY_BUFFER, gl_.ParticlePass().buffer);
    // Reserves room for all groups, which are then packed end to end: groups of 3, 0 and 5
    // particles start at 0, nowhere and 3 in a store of 8. DrawParticles walks the groups in the
    // same order to find them again.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleTotal * sizeof(ParticleInstance)), nullptr, GL_STREAM_DRAW);
    size_t offset = 0;
    for (const auto& g : lists_.particleGroups) {
        if (g.empty()) continue;
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset * sizeof(ParticleInstance)),
                        static_cast<GLsizeiptr>(g.size() * sizeof(ParticleInstance)), g.data());
        offset += g.size();
    }
}

void WorldPasses::DrawShadowMap() {
    glBindFramebuffer(GL_FRAMEBUFFER, gl_.Shadow().framebuffer);
    glViewport(0, 0, ShadowMap::kSize, ShadowMap::kSize);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Both faces cast, so planes and open shapes shade too; the offset keeps lit faces from
    // shadowing themselves.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    const ShadowProgram& p = gl_.ShadowPass();
    p.shader.Use();
    glUniformMatrix4fv(p.lightViewProjection, 1, GL_FALSE, glm::value_ptr(lists_.lightViewProjection));
    for (int i = 0; i < kPrimitiveTypeCount; ++i) {
        // Instances are drawn from the start of the list, so the casters must come first in it.
        // With 10 instances and 4 casters, 0 to 3 go into the shadow map and DrawMeshes draws all
        // 10.
        const int casters = lists_.casterCount[static_cast<size_t>(i)];
        if (casters == 0) continue;
        const GpuMesh& m = gl_.Mesh(i);
        glBindVertexArray(m.vao);
        glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, nullptr, casters);
        ++RenderStats::drawCalls;
        ++counts_.shadowDraws;
    }
    // Left on, it would also shift the depth of the meshes drawn for the cameras.
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void WorldPasses::DrawCamera(const CameraFrame& f) {
    const Camera& cam = *f.camera;
    // glClear obeys the depth mask; with writes off the depth clear would do nothing.
    glDepthMask(GL_TRUE);
    if (cam.clearFlags == CameraClear::SolidColor) {
        const float k = look_.outputScale;
        // Scaled like the colours the shaders write, so background and scene match; alpha is not.
        // At a scale of 0.5, (0.2, 0.4, 0.6, 1) clears to (0.1, 0.2, 0.3, 1).
        glClearColor(cam.clearColor.x * k, cam.clearColor.y * k, cam.clearColor.z * k, cam.clearColor.w);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (cam.clearFlags == CameraClear::Depth) {
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    DrawMeshes(f);
    // Lines, sprites and particles: blended over the opaque scene, tested against its depth,
    // writing none.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: a source alpha of 0.5 over
    // 1 gives 0.5 + 1 × 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    DrawSprites(f);
    DrawParticles(f);
    glDepthMask(GL_TRUE);
}

void WorldPasses::DrawMeshes(const CameraFrame& f) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW); // meshes wind clockwise seen from outside (left-handed world)
    const MeshProgram& p = gl_.MeshPass();
    // The same test as in Draw, so the map is sampled only if it was rendered this frame.
    const bool shadows = lists_.shadows && gl_.Shadow().framebuffer;
    p.shader.Use();
    glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, glm::value_ptr(f.viewProjection));
    glUniformMatrix4fv(p.lightViewProjection, 1, GL_FALSE, glm::value_ptr(lists_.lightViewProjection));
    glUniform3fv(p.lightDirection, 1, glm::value_ptr(lists_.lightDirection));
    glUniform3fv(p.lightColor, 1, glm::value_ptr(lists_.lightColor));
    glUniform3fv(p.ambient, 1, glm::value_ptr(lists_.ambient));
    glUniform3fv(p.cameraPosition, 1, glm::value_ptr(f.position));
    glUniform3fv(p.cameraForward, 1, glm::value_ptr(f.forward));
    glUniform1f(p.orthographic, f.orthographic ? 1.0f : 0.0f);
    glUniform1f(p.shadows, shadows ? 1.0f : 0.0f);
    glUniform2f(p.shadowTexel, 1.0f / ShadowMap::kSize, 1.0f / ShadowMap::kSize);
    // The shadow map sits on unit 1, apart from the sprite and particle textures on unit 0.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, gl_.Shadow().depth);
    glUniform1i(p.shadowMap, 1);
    glUniform3fv(p.groundTint, 1, glm::value_ptr(look_.groundTint));
    glUniform3fv(p.rim, 1, glm::value_ptr(look_.rim));
    glUniform1f(p.rimPower, look_.rimPower);
    glUniform1f(p.outputScale, look_.outputScale);
    for (int i = 0; i < kPrimitiveTypeCount; ++i) {
        const auto& list = lists_.instances[static_cast<size_t>(i)];
        if (list.empty()) continue;
        const GpuMesh& m = gl_.Mesh(i);
        glBindVertexArray(m.vao);
        glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, nullptr, static_cast<GLsizei>(list.size()));
        ++RenderStats::drawCalls;
        ++counts_.meshDraws;
    }
    // DrawSprites and DrawParticles bind their textures to whichever unit is active, and their
    // samplers read unit 0.
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_CULL_FACE);
}

void WorldPasses::DrawSprites(const CameraFrame& f) {
    if (f.runCount <= 0) return;
    const SpriteProgram& p = gl_.SpritePass();
    p.shader.Use();
    glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, glm::value_ptr(f.viewProjection));
    glUniform1i(p.texture, 0);
    if (lists_.maskCount > 0)
        glUniformMatrix4fv(p.maskInverse, lists_.maskCount, GL_FALSE, glm::value_ptr(lists_.maskInverse[0]));
    // Sent even when zero, because a uniform keeps its value between frames and an old count would
    // go on clipping.
    glUniform1i(p.maskCount, lists_.maskCount);
    glUniform1f(p.outputScale, look_.outputScale);
    glBindVertexArray(p.vao);
    // Each camera has its own range of runs: runFirst 4 and runCount 3 draw runs 4, 5 and 6. They
    // are blended without depth writes, so their order decides what covers what.
    for (int r = f.runFirst; r < f.runFirst + f.runCount; ++r) {
        const SpriteRun& run = lists_.spriteRuns[static_cast<size_t>(r)];
        glBindTexture(GL_TEXTURE_2D, gl_.Texture(run.texture));
        glDrawArrays(GL_TRIANGLES, run.first, run.count);
        ++RenderStats::drawCalls;
        ++counts_.spriteDraws;
    }
}

// Alpha groups first, then additive ones, which only brighten.
void WorldPasses::DrawParticles(const CameraFrame& f) {
    const ParticleProgram& p = gl_.ParticlePass();
    bool setUp = false;
    size_t offset = 0;
    for (int g = 0; g < kParticleGroupCount; ++g) {
        const auto& group = lists_.particleGroups[static_cast<size_t>(g)];
        if (group.empty()) continue;
        // Shared state is set at the first group that has particles, so a frame with none costs no
        // GL calls here.
        if (!setUp) {
            p.shader.Use();
            glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, glm::value_ptr(f.viewProjection));
            glUniform3fv(p.cameraRight, 1, glm::value_ptr(f.right));
            glUniform3fv(p.cameraUp, 1, glm::value_ptr(f.up));
            glUniform1i(p.texture, 0);
            glUniform1f(p.outputScale, look_.outputScale);
            glBindVertexArray(p.vao);
            // The attribute pointers set below record the buffer bound at that moment, and binding
            // the vertex array does not bind it.
            glBindBuffer(GL_ARRAY_BUFFER, p.buffer);
            glEnableVertexAttribArray(1);
            glEnableVertexAttribArray(2);
            // A divisor of 1 steps the attribute once per particle instead of once per vertex.
            glVertexAttribDivisor(1, 1);
            glVertexAttribDivisor(2, 1);
            setUp = true;
        }
        // Groups are numbered by blend mode, then texture. If kRenderTextureCount were 5, group 7
        // would be additive with texture 7 % 5 = 2.
        const bool additive = g >= kRenderTextureCount;
        if (additive) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        else glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // The draw call has no first-instance argument, so the pointers are moved to the group's
        // start instead: after a group of 3, base is 3 × sizeof(ParticleInstance).
        const size_t base = offset * sizeof(ParticleInstance);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), AttribOffset(base + offsetof(ParticleInstance, centreSize)));
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), AttribOffset(base + offsetof(ParticleInstance, color)));
        glBindTexture(GL_TEXTURE_2D, gl_.Texture(g % kRenderTextureCount));
        // Six vertices make the two triangles of one quad, repeated for each particle.
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(group.size()));
        ++RenderStats::drawCalls;
        ++counts_.particleDraws;
        offset += group.size();
    }
}

} // namespace sb
