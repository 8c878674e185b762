#pragma once
#include "platform/EngineSystem.h"
#include "platform/render/RenderPass.h"

namespace sb {

// Stands in for the renderer where nothing can be drawn (headless runs, CPU tests): it takes the
// same calls as GlRenderer and does nothing with them, so the app wires one or the other and the
// rest of the code never asks which.
class NullRenderer final : public EngineSystem {
public:
    void SetTarget(int width, int height) { target_ = {width, height}; }
    FrameTarget Target() const { return target_; }
    void AddOverlayPass(IRenderPass*) {}
    void RemoveOverlayPass(IRenderPass*) {}
    void Render() override {}

private:
    FrameTarget target_;
};

} // namespace sb
