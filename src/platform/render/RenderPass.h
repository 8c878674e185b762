#pragma once

namespace sb {

struct FrameTarget {
    int width = 0;  // drawable size in pixels
    int height = 0;
};

// Something drawn over the 3D scene after every camera (the UI canvases, the frame-time overlay).
// Passes are drawn in the order they were added.
class IRenderPass {
public:
    virtual ~IRenderPass() = default;
    virtual void Draw(const FrameTarget& target) = 0;
};

} // namespace sb
