#pragma once
#include "platform/render/FrameBuilder.h"
#include "platform/render/GlResources.h"
#include "platform/render/RenderPass.h"
#include "platform/render/Renderer.h"

#include <string>
#include <string_view>
#include <vector>

namespace sb {

// The world renderer (frame step 10). Each frame it resets RenderStats::drawCalls, builds the
// frame's draw lists (FrameBuilder), draws them (WorldPasses: the shadow map once, then every
// active Camera in order of depth), then the overlay passes in the order they were added. The GL
// objects are GlResources'; without a current context the renderer draws nothing.
class GlRenderer final : public Renderer {
public:
    GlRenderer();
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Drawable size in pixels; the window calls it whenever that changes. A zero size (a
    // minimised window) draws nothing.
    void SetTarget(int width, int height) override;
    FrameTarget Target() const override { return target_; }

    // Not owned; must outlive the renderer or be removed first.
    void AddOverlayPass(IRenderPass* pass) override;
    void RemoveOverlayPass(IRenderPass* pass) override;

    void Render() override;

    // The context went away (the app was sent to the background on a phone, a driver reset): its
    // objects died with it, so they are forgotten without being deleted and made again at the
    // next frame.
    void ForgetGpuResources() { gpu_.Forget(); }
    // Set when the GPU side could not be built (a shader did not compile); nothing is drawn.
    const std::string& Error() const { return gpu_.Error(); }

    const RenderFrameCounts& LastFrame() const { return counts_; }
    int LastFrameDrawCalls() const override { return lastFrameDrawCalls_; }
    // The GL name of a code-generated texture ("Arrow", "IndicatorArrow", ...), once made at the
    // first frame with a context; 0 for an unknown name or before then.
    unsigned GeneratedTexture(std::string_view name) const { return gpu_.GeneratedTexture(name); }

    // The CPU half of a frame, touching no GL. Render() calls it; benchmarks time it alone.
    void BuildFrame() { frame_.Build(target_, counts_); }

private:
    FrameTarget target_;
    std::vector<IRenderPass*> overlays_;
    GlResources gpu_; // before frame_: the builder takes the primitives' bounds from it
    FrameBuilder frame_;
    RenderFrameCounts counts_;
    int lastFrameDrawCalls_ = 0;
};

} // namespace sb
