#pragma once
#include "app/FrameRenderer.h"

namespace sb {

// A renderer that only clears the frame to the colour a camera clears to by default. It stands
// in until the world and UI renderers take over, and keeps the window, screenshots and their
// tests honest meanwhile.
class ClearFrameRenderer final : public IFrameRenderer {
public:
    static constexpr float ClearColor[4] = {49 / 255.0f, 77 / 255.0f, 121 / 255.0f, 1.0f};

    void Attach(Engine& engine) override;
    void Resize(int width, int height) override;
    bool Capture(int width, int height, std::vector<unsigned char>& rgba) override;
    void ToggleOverlay() override { overlay_ = !overlay_; }

    void Draw();
    bool OverlayShown() const { return overlay_; }

private:
    int width_ = 0;
    int height_ = 0;
    bool overlay_ = false;
};

} // namespace sb
