#pragma once
#include "platform/render/Renderer.h"

namespace sb {

// The renderer of headless runs: it keeps the calls' bookkeeping and draws nothing, so the game
// runs the same with or without a display.
class NullRenderer final : public Renderer {
public:
    void SetTarget(int width, int height) override { target_ = {width, height}; }
    FrameTarget Target() const override { return target_; }
    void AddOverlayPass(IRenderPass*) override {}
    void RemoveOverlayPass(IRenderPass*) override {}
    int LastFrameDrawCalls() const override { return 0; }
    void Render() override {}

private:
    FrameTarget target_;
};

} // namespace sb
