/*
 * Draws the world into an offscreen target and then puts it on the caller's framebuffer with
 * bloom, grading and a vignette. Begin builds what is missing, picks the scene size and binds the
 * target; the caller draws the world, scaled by OutputScale, and End resolves it, extracts the
 * bright parts, blurs them and composites. End relies on the size, sample count and framebuffer
 * Begin recorded, so it may follow only a Begin that returned true. GL names belong to the context
 * in context_: Delete frees them while it is current, Forget only drops them.
 */
#include "platform/render/PostPass.h"

#include "platform/Log.h"
#include "platform/render/GlContext.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderShaders.h"

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace sb {

PostPass::~PostPass() {
    // As GlResources: only a context that is still current and ours may have its names deleted.
    if (context_ && CurrentGlContext() == context_) Delete();
}

void PostPass::Forget() {
    for (Program* p : {&bright_, &blur_, &composite_}) {
        // Abandon has to come first: assigning over a shader that still holds a program would call
        // glDeleteProgram, on a name that may mean something else in the new context.
        p->shader.Abandon();
        *p = Program{};
    }
    programsReady_ = false;
    vao_ = 0;
    sceneFbo_ = sceneColour_ = sceneDepth_ = resolvedFbo_ = resolvedTexture_ = 0;
    bloomFbo_[0] = bloomFbo_[1] = bloomTexture_[0] = bloomTexture_[1] = 0;
    size_ = {};
    window_ = {};
    wantedSamples_ = -1;
    samples_ = 0;
    targetsFailed_ = false;
    context_ = nullptr;
}

// Needs the owning context current. Assigning an empty GlShader deletes the program it replaces,
// and Forget comes last because it zeroes the names the deletes need.
void PostPass::Delete() {
    DeleteTargets();
    glDeleteVertexArrays(1, &vao_);
    bright_.shader = GlShader();
    blur_.shader = GlShader();
    composite_.shader = GlShader();
    Forget();
}

void PostPass::DeleteTargets() {
    // With multisampling the scene has its own framebuffer; without, it is the resolved one.
    if (sceneFbo_ != resolvedFbo_) glDeleteFramebuffers(1, &sceneFbo_);
    // GL ignores the name 0 in these deletes, so this also works before the first build and after
    // a partly made attempt.
    glDeleteFramebuffers(1, &resolvedFbo_);
    glDeleteRenderbuffers(1, &sceneColour_);
    glDeleteRenderbuffers(1, &sceneDepth_);
    glDeleteTextures(1, &resolvedTexture_);
    glDeleteFramebuffers(2, bloomFbo_);
    glDeleteTextures(2, bloomTexture_);
    sceneFbo_ = sceneColour_ = sceneDepth_ = resolvedFbo_ = resolvedTexture_ = 0;
    bloomFbo_[0] = bloomFbo_[1] = bloomTexture_[0] = bloomTexture_[1] = 0;
}

bool PostPass::BuildPrograms() {
    const auto build = [this](Program& p, const ShaderSource& src) {
        std::string err;
        if (!p.shader.Build(src.vertex, src.fragment, err)) {
            error_ = std::string("the ") + src.name + " shader did not build: " + err;
            return false;
        }
        const GlShader& s = p.shader;
        // All three programs go through the same list; a uniform a shader lacks gives -1, and
        // setting location -1 does nothing.
        p.scene = s.Uniform("uScene");
        p.source = s.Uniform("uSource");
        p.bloom = s.Uniform("uBloom");
        p.sourceTexel = s.Uniform("uSourceTexel");
        p.sceneTexel = s.Uniform("uSceneTexel");
        p.decode = s.Uniform("uDecode");
        p.threshold = s.Uniform("uThreshold");
        p.step = s.Uniform("uStep");
        p.fxaa = s.Uniform("uFxaa");
        p.bloomIntensity = s.Uniform("uBloomIntensity");
        p.saturation = s.Uniform("uSaturation");
        p.contrast = s.Uniform("uContrast");
        p.tint = s.Uniform("uTint");
        p.vignette = s.Uniform("uVignette");
        p.aspect = s.Uniform("uAspect");
        return true;
    };
    if (!build(bright_, shaders::kPostBright) || !build(blur_, shaders::kPostBlur) || !build(composite_, shaders::kPostComposite))
        return false;
    // Core profiles draw nothing without a vertex array bound, even one with no attributes.
    glGenVertexArrays(1, &vao_);
    return true;
}

namespace {
unsigned ColourTexture(int width, int height, bool floatColour) {
    unsigned texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, floatColour ? GL_RGBA16F : GL_RGBA8, width, height, 0, GL_RGBA,
                 floatColour ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter wants mipmaps, and without them the texture would be
    // incomplete. Clamping keeps the blur from pulling in colour from the opposite edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

unsigned TextureFramebuffer(unsigned texture) {
    unsigned fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    return fbo;
}

bool Complete(unsigned fbo) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}
} // namespace

// Makes one complete set of targets or, after DeleteTargets, none, so BuildTargets can try the
// next combination from zeroed names.
bool PostPass::TryTargets(const FrameTarget& target, int samples, bool floatColour) {
    // Drains errors left by earlier calls, so that the check at the end speaks of this attempt
    // alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    const int w = target.width, h = target.height;
    resolvedTexture_ = ColourTexture(w, h, floatColour);
    resolvedFbo_ = TextureFramebuffer(resolvedTexture_);
    glGenRenderbuffers(1, &sceneDepth_);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
    if (samples > 0) {
        // Colour and depth need the same sample count, or the framebuffer is incomplete.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
        glGenRenderbuffers(1, &sceneColour_);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneColour_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, floatColour ? GL_RGBA16F : GL_RGBA8, w, h);
        glGenFramebuffers(1, &sceneFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColour_);
    } else {
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        sceneFbo_ = resolvedFbo_;
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
    }
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    // A quarter of each side, rounded up: 1281 becomes 321, and a side of 1 stays 1.
    bloomSize_ = {std::max(1, (w + 3) / 4), std::max(1, (h + 3) / 4)};
    for (int i = 0; i < 2; ++i) {
        bloomTexture_[i] = ColourTexture(bloomSize_.width, bloomSize_.height, floatColour);
        bloomFbo_[i] = TextureFramebuffer(bloomTexture_[i]);
    }
    const bool ok = glGetError() == GL_NO_ERROR && Complete(sceneFbo_) && Complete(resolvedFbo_) && Complete(bloomFbo_[0]) &&
                    Complete(bloomFbo_[1]);
    if (!ok) DeleteTargets();
    return ok;
}

bool PostPass::BuildTargets(const FrameTarget& target, int samples) {
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    const int s = std::clamp(samples, 0, std::max(0, static_cast<int>(maxSamples)));
    // Multisampled half floats first; then 8 bits; then no multisampling (FXAA instead).
    for (const int trySamples : {s, 0}) {
        for (const bool floatColour : {true, false}) {
            if (TryTargets(target, trySamples, floatColour)) {
                samples_ = trySamples;
                floatTarget_ = floatColour;
                return true;
            }
        }
        if (s == 0) break;
    }
    return false;
}

bool PostPass::Begin(const FrameTarget& target, const RenderSettings& settings) {
    void* current = CurrentGlContext();
    if (!current || target.width <= 0 || target.height <= 0) return false;
    if (context_ && current != context_) Forget();
    if (!programsReady_) {
        // A failed program build leaves its message in error_, which keeps later frames from
        // compiling and logging again.
        if (!error_.empty()) return false;
        if (!BuildPrograms()) {
            Log::Error("renderer: " + error_ + "; the post pass is off");
            return false;
        }
        programsReady_ = true;
        context_ = current;
    }
    // Read before any target is built, since building changes the binding; the caller's
    // framebuffer need not be 0.
    GLint previous = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
    // A 1280x720 window at scale 0.75 gives a 960x540 scene; a scale outside 0.25 to 1 is clamped.
    const float scale = std::clamp(settings.Scale(), 0.25f, 1.0f);
    const FrameTarget scene{std::max(1, static_cast<int>(std::lround(target.width * scale))),
                            std::max(1, static_cast<int>(std::lround(target.height * scale)))};
    window_ = target;
    // Compares the requested sample count, not the one obtained: where the driver gives 4 for a
    // wish of 8, comparing samples_ would rebuild every frame. Storing size_ and wantedSamples_
    // before building also means a failure is not retried until one of them changes.
    if (scene.width != size_.width || scene.height != size_.height || settings.Samples() != wantedSamples_) {
        DeleteTargets();
        size_ = scene;
        wantedSamples_ = settings.Samples();
        targetsFailed_ = !BuildTargets(scene, wantedSamples_);
        if (targetsFailed_)
            Log::Warning("renderer: no offscreen target of " + std::to_string(target.width) + "x" +
                         std::to_string(target.height) + " could be made; the post pass is off at this size");
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    }
    if (targetsFailed_) return false;
    previousFbo_ = previous;
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
    return true;
}

void PostPass::End(const RenderSettings& s, const PostFrame& frame, RenderFrameCounts& counts) {
    const int w = size_.width, h = size_.height;
    // The blit resolves the samples into the texture; a multisampled source needs equal source and
    // destination rectangles, hence the same size twice.
    if (samples_ > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolvedFbo_);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glBindVertexArray(vao_);
    glActiveTexture(GL_TEXTURE0);
    // Undoes the world's output scale: 2 on an 8-bit target, 1 on a half-float one.
    const float decode = 1.0f / OutputScale();
    const auto draw = [&counts] {
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++RenderStats::drawCalls;
        ++counts.postDraws;
    };

    glBindFramebuffer(GL_FRAMEBUFFER, bloomFbo_[0]);
    glViewport(0, 0, bloomSize_.width, bloomSize_.height);
    bright_.shader.Use();
    glBindTexture(GL_TEXTURE_2D, resolvedTexture_);
    glUniform1i(bright_.scene, 0);
    glUniform2f(bright_.sourceTexel, 1.0f / static_cast<float>(w), 1.0f / static_cast<float>(h));
    glUniform1f(bright_.decode, decode);
    // The knee is held to the threshold so the lower edge cannot go below 0. Threshold 1 and knee
    // 0.5 give (1, 0.5, 2).
    const float knee = std::min(s.bloomKnee, s.bloomThreshold);
    glUniform3f(bright_.threshold, s.bloomThreshold, s.bloomThreshold - knee, 4 * knee);
    draw();

    blur_.shader.Use();
    glUniform1i(blur_.source, 0);
    for (int axis = 0; axis < 2; ++axis) {
        // Axis 0 reads texture 0 and writes 1, axis 1 goes back, so a draw never samples its own
        // target and the result ends in texture 0 for the composite. The step is in bloom texels.
        glBindFramebuffer(GL_FRAMEBUFFER, bloomFbo_[1 - axis]);
        glBindTexture(GL_TEXTURE_2D, bloomTexture_[axis]);
        if (axis == 0) glUniform2f(blur_.step, s.bloomRadius / static_cast<float>(bloomSize_.width), 0);
        else glUniform2f(blur_.step, 0, s.bloomRadius / static_cast<float>(bloomSize_.height));
        draw();
    }

    // The scene may be smaller than the window, so the viewport goes back to full size; linear
    // filtering does the enlarging.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFbo_));
    glViewport(0, 0, window_.width, window_.height);
    composite_.shader.Use();
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, bloomTexture_[0]);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, resolvedTexture_);
    glUniform1i(composite_.scene, 0);
    glUniform1i(composite_.bloom, 1);
    glUniform2f(composite_.sceneTexel, 1.0f / static_cast<float>(w), 1.0f / static_cast<float>(h));
    glUniform1f(composite_.decode, decode);
    glUniform1f(composite_.fxaa, samples_ > 0 ? 0.0f : 1.0f);
    glUniform1f(composite_.bloomIntensity, s.bloomIntensity);
    glUniform1f(composite_.saturation, frame.saturation);
    glUniform1f(composite_.contrast, s.contrast);
    glUniform3fv(composite_.tint, 1, glm::value_ptr(frame.tint));
    glUniform2f(composite_.vignette, s.vignetteStrength, s.vignetteStart);
    glUniform1f(composite_.aspect, static_cast<float>(window_.width) / static_cast<float>(window_.height));
    draw();

    // Unit 0 is left active, so later code that binds without choosing a unit does not land on
    // unit 1.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(0);
    glUseProgram(0);
    // Clearing depth obeys this mask, so left off it would make the next depth clear do nothing.
    glDepthMask(GL_TRUE);
}

} // namespace sb
