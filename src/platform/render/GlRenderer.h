#pragma once
#include "platform/render/FrameBuilder.h"
#include "platform/render/GlResources.h"
#include "platform/render/PostGrade.h"
#include "platform/render/PostPass.h"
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
class RenderSettings;

// With RenderSettings configured, the world gets the settings' hemisphere ambient and rim light,
// and is drawn through the PostPass (antialiasing, bloom, the slow-motion grade, the vignette)
// unless effects are reduced; without them (tests, tools) it is the plain look straight to the
// window.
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

    // Not owned; must outlive the renderer or be replaced first. Null: the plain look, no post.
    void Configure(const RenderSettings* settings);
    // The player's "reduce effects": the frame goes straight to the window, no post pass at all.
    void SetReduceEffects(bool reduce) { reduceEffects_ = reduce; }
    bool ReduceEffects() const { return reduceEffects_; }
    // Whether the slow-motion grade follows the time scale (a hook for a reduced-motion setting;
    // on by default). Off, the grade eases back to none.
    void SetSlowGrade(bool on) { slowGrade_ = on; }
    bool SlowGrade() const { return slowGrade_; }
    // How far the last frame was graded towards slow motion (0..1), and whether it went through
    // the post pass.
    float GradeAmount() const { return grade_.Amount(); }
    bool PostActive() const { return postActive_; }
    const PostPass& Post() const { return post_; }
    const RenderSettings* Settings() const { return settings_; }

    // The context went away (the app was sent to the background on a phone, a driver reset): its
    // objects died with it, so they are forgotten without being deleted and made again at the
    // next frame.
    void ForgetGpuResources() {
        gpu_.Forget();
        post_.Forget();
    }
    // Set when the GPU side could not be built (a shader did not compile); nothing is drawn.
    const std::string& Error() const { return gpu_.Error(); }

    const RenderFrameCounts& LastFrame() const { return counts_; }
    const FrameLists& Lists() const { return frame_.Lists(); }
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
    const RenderSettings* settings_ = nullptr;
    bool reduceEffects_ = false;
    bool slowGrade_ = true;
    bool gradeStarted_ = false;
    bool postActive_ = false;
    PostGrade grade_;
    PostPass post_;
};

} // namespace sb
