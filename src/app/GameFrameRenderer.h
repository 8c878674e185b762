#pragma once
#include "app/FrameRenderer.h"
#include "core/PlayerSettings.h"
#include "platform/Subscription.h"

#include <memory>

namespace sb {

class GlRenderer;
class UiRenderer;
class FrameStatsOverlay;
class RenderSettings;

// What the window draws: the world renderer (cameras, meshes, lines, sprites, particles) with the
// UI canvases and the frame overlay as its overlay passes. The world's look comes from
// data/RenderSettings (its built-in values when that file is broken, said once). The player's
// settings apply from the start and at every change: "reduce effects" skips the post pass,
// "reduce motion" stops the colour grade sweeping with the slow motion, "show frame stats" shows
// the read-out.
class GameFrameRenderer final : public IFrameRenderer {
public:
    GameFrameRenderer();
    ~GameFrameRenderer() override;

    void Attach(Engine& engine) override;
    void Resize(int width, int height) override;
    bool Capture(int width, int height, std::vector<unsigned char>& rgba) override;

    GlRenderer* World() const { return world_; }
    const FrameStatsOverlay* Overlay() const { return overlay_.get(); }

private:
    GlRenderer* world_ = nullptr; // an engine system; the engine owns it
    std::unique_ptr<UiRenderer> ui_;
    std::unique_ptr<FrameStatsOverlay> overlay_;
    std::unique_ptr<RenderSettings> fallbackSettings_; // when data/RenderSettings cannot be read
    void Apply(Setting setting);

    Subscription settingsChanged_;
    int width_ = 0;
    int height_ = 0;
};

} // namespace sb
