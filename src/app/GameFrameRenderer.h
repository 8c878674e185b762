#pragma once
#include "app/FrameRenderer.h"

#include <memory>

namespace sb {

class GlRenderer;
class UiRenderer;
class FrameStatsOverlay;
class RenderSettings;
class SaveStore;

// What the window draws: the world renderer (cameras, meshes, lines, sprites, particles) with the
// UI canvases and the frame overlay as its overlay passes. The world's look comes from
// data/RenderSettings (its built-in values when that file is broken, said once), and the post pass
// follows the player's "reduce effects" setting in the save.
class GameFrameRenderer final : public IFrameRenderer {
public:
    GameFrameRenderer();
    ~GameFrameRenderer() override;

    void Attach(Engine& engine) override;
    void Resize(int width, int height) override;
    bool Capture(int width, int height, std::vector<unsigned char>& rgba) override;
    void ToggleOverlay() override;

    // The saved "reduce effects" (off when the save has none); and setting it, applied at once
    // and kept in the save.
    static bool SavedReduceEffects(const SaveStore* saves);
    void SetReduceEffects(bool reduce, SaveStore* saves);
    GlRenderer* World() const { return world_; }

private:
    GlRenderer* world_ = nullptr; // an engine system; the engine owns it
    std::unique_ptr<UiRenderer> ui_;
    std::unique_ptr<FrameStatsOverlay> overlay_;
    std::unique_ptr<RenderSettings> fallbackSettings_; // when data/RenderSettings cannot be read
    int width_ = 0;
    int height_ = 0;
};

} // namespace sb
