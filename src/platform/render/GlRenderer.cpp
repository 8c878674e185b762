#include "platform/render/GlRenderer.h"

#include "platform/render/GlShader.h"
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

void GlRenderer::Render() {
    RenderStats::drawCalls = 0;
    if (target_.width <= 0 || target_.height <= 0 || !gpu_.Ensure()) {
        counts_ = {};
        RenderStats::lastFrameDrawCalls = lastFrameDrawCalls_ = 0;
        return;
    }
    BuildFrame();
    WorldPasses(frame_.Lists(), gpu_, counts_).Draw(target_);
    for (IRenderPass* pass : overlays_) pass->Draw(target_);
    lastFrameDrawCalls_ = RenderStats::drawCalls;
    RenderStats::lastFrameDrawCalls = lastFrameDrawCalls_;
}

} // namespace sb
