#pragma once
#include "app/FrameRenderer.h"

#include <memory>

namespace sb {

class GlRenderer;
class UiRenderer;
class FrameStatsOverlay;

// What the window draws: the world renderer (cameras, meshes, lines, sprites, particles) with the
// UI canvases and the frame overlay as its overlay passes.
class GameFrameRenderer final : public IFrameRenderer {
public:
    GameFrameRenderer();
    ~GameFrameRenderer() override;

    void Attach(Engine& engine) override;
    void Resize(int width, int height) override;
    bool Capture(int width, int height, std::vector<unsigned char>& rgba) override;
    void ToggleOverlay() override;

private:
    GlRenderer* world_ = nullptr; // an engine system; the engine owns it
    std::unique_ptr<UiRenderer> ui_;
    std::unique_ptr<FrameStatsOverlay> overlay_;
    int width_ = 0;
    int height_ = 0;
};

} // namespace sb
