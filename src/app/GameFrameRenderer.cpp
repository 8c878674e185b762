/*
 * Draws the windowed game by adding a world renderer to the engine and giving it the UI and the
 * statistics read-out as overlay passes. Attach builds these pieces, passes on the size last given
 * to Resize, picks the look and subscribes to setting changes. From then on Apply carries each
 * change to the piece it concerns, and Capture reads the back buffer, which has to happen before
 * the swap.
 */
#include "app/GameFrameRenderer.h"

#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/LoadError.h"
#include "platform/Log.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Screenshot.h"
#include "platform/render/ui/FrameStatsOverlay.h"
#include "platform/render/ui/UiRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace sb {

// Defined here rather than in the header because the unique_ptr members need the complete types,
// which the header only declares.
GameFrameRenderer::GameFrameRenderer() = default;
// The passes are GL objects: this runs while the window's context is still current.
GameFrameRenderer::~GameFrameRenderer() = default;

void GameFrameRenderer::Attach(Engine& engine) {
    world_ = &engine.AddSystem<GlRenderer>();
    ui_ = std::make_unique<UiRenderer>();
    // UI images may use the world's generated textures (the edge markers' arrow).
    ui_->SetSpriteResolver([world = world_](std::string_view name) { return world->GeneratedTexture(name); });
    // The read-out draws with the UI renderer's painter, so ui_ has to exist first. It is also
    // declared first in the class, so it is destroyed after overlay_.
    overlay_ = std::make_unique<FrameStatsOverlay>(ui_->Painter());
    world_->AddOverlayPass(ui_.get());
    world_->AddOverlayPass(overlay_.get());
    // Resize may have run before there was a world renderer; it then only stored the size, which
    // is handed on here.
    world_->SetTarget(width_, height_);

    const RenderSettings* settings = nullptr;
    try {
        settings = &engine.GetAssets().Data<RenderSettings>("data/RenderSettings");
    } catch (const LoadError& e) {
        Log::Error(std::string("render settings: ") + e.what() + "; drawing with the built-in look");
        // Held in a member so that the pointer passed to Configure stays valid after Attach
        // returns.
        fallbackSettings_ = std::make_unique<RenderSettings>();
        settings = fallbackSettings_.get();
    }
    world_->Configure(settings);
    // The subscription below reports only later changes, so the current values are applied once by
    // hand.
    for (Setting s : {Setting::ReduceEffects, Setting::ReduceMotion, Setting::ShowFrameStats}) Apply(s);
    settingsChanged_ = PlayerSettings::Changed.Listen(this, &GameFrameRenderer::Apply);
}

void GameFrameRenderer::Apply(Setting setting) {
    const bool on = PlayerSettings::IsOn(setting);
    switch (setting) {
    case Setting::ReduceEffects:
        if (world_) world_->SetReduceEffects(on);
        break;
    case Setting::ReduceMotion:
        // The sense is reversed: reduced motion on means the slow grade is off.
        if (world_) world_->SetSlowGrade(!on);
        break;
    case Setting::ShowFrameStats:
        if (overlay_) overlay_->SetVisible(on);
        break;
    default: break;
    }
}

void GameFrameRenderer::Resize(int width, int height) {
    width_ = width;
    height_ = height;
    if (world_) world_->SetTarget(width, height);
}

bool GameFrameRenderer::Capture(int width, int height, std::vector<unsigned char>& rgba) {
    // The window's own back buffer, whatever the renderer left bound.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // The read buffer is state of the framebuffer bound for reading, so this has to follow the
    // bind.
    glReadBuffer(GL_BACK);
    if (!ReadPixels(width, height, rgba)) return false;
    // GL counts rows from the bottom; images start at the top.
    const size_t row = static_cast<size_t>(width) * 4;
    // Rows are swapped in pairs from the outside in. With 5 rows, 0 and 4 swap, then 1 and 3, and
    // row 2 stays where it is.
    for (size_t top = 0, bottom = static_cast<size_t>(height) - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(rgba.begin() + std::ptrdiff_t(top * row), rgba.begin() + std::ptrdiff_t((top + 1) * row),
                         rgba.begin() + std::ptrdiff_t(bottom * row));
    return true;
}

} // namespace sb
