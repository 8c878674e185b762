/*
 * Takes one world frame from the size check to the last overlay: the lists are built, the
 * slow-motion grade is advanced, the world is drawn straight to the window or through the post
 * pass, and the overlays go on top at full target size. Registration and configuration calls just
 * store state that the next Render reads. The draw count is a shared static, zeroed first and read
 * back after the overlays, so their draws can count too.
 */
#include "platform/render/GlRenderer.h"

#include "platform/Time.h"
#include "platform/render/GlShader.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/WorldPasses.h"

#include <algorithm>

namespace sb {

GlRenderer::GlRenderer() : frame_(gpu_.BoundingRadii()) { overlays_.reserve(8); }

GlRenderer::~GlRenderer() = default;

void GlRenderer::SetTarget(int width, int height) { target_ = {std::max(width, 0), std::max(height, 0)}; }

void GlRenderer::AddOverlayPass(IRenderPass* pass) {
    if (pass && std::find(overlays_.begin(), overlays_.end(), pass) == overlays_.end()) overlays_.push_back(pass);
}

void GlRenderer::RemoveOverlayPass(IRenderPass* pass) {
    overlays_.erase(std::remove(overlays_.begin(), overlays_.end(), pass), overlays_.end());
}

void GlRenderer::Configure(const RenderSettings* settings) {
    settings_ = settings;
    // Makes the next Render snap the grade to the current time scale, not ease from a value
    // reached under the previous settings.
    gradeStarted_ = false;
}

void GlRenderer::Render() {
    RenderStats::drawCalls = 0;
    // The size is tested first, so a zero-sized target returns before Ensure makes any GL object.
    if (target_.width <= 0 || target_.height <= 0 || !gpu_.Ensure()) {
        counts_ = {};
        RenderStats::lastFrameDrawCalls = lastFrameDrawCalls_ = 0;
        return;
    }
    BuildFrame();
    WorldLook look;
    postActive_ = false;
    if (settings_) {
        const RenderSettings& s = *settings_;
        look.groundTint = Vec3(s.groundAmbient);
        look.rim = Vec3(s.rimColor) * s.rimStrength;
        look.rimPower = s.rimPower;
        // The grade follows the time scale whether or not it is drawn, so switching effects back
        // on mid-slow-motion shows where it is rather than fading in from nothing.
        const float scale = slowGrade_ ? Time::TimeScale() : 1.0f;
        if (gradeStarted_) grade_.Follow(scale, Time::RealFrameTime(), s);
        else grade_.Snap(scale, s);
        gradeStarted_ = true;
        // Begin is skipped when effects are reduced; if it returns false, the world is drawn at
        // target_ size with the default output scale.
        postActive_ = !reduceEffects_ && post_.Begin(target_, s);
        if (postActive_) look.outputScale = post_.OutputScale();
    }
    WorldPasses(frame_.Lists(), gpu_, counts_, look).Draw(postActive_ ? post_.SceneSize() : target_);
    if (postActive_) post_.End(*settings_, {grade_.Saturation(*settings_), grade_.Tint(*settings_)}, counts_);
    for (IRenderPass* pass : overlays_) pass->Draw(target_);
    lastFrameDrawCalls_ = RenderStats::drawCalls;
    RenderStats::lastFrameDrawCalls = lastFrameDrawCalls_;
}

} // namespace sb
