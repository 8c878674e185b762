#include "platform/render/ui/FrameStatsOverlay.h"

#include "platform/Engine.h"
#include "platform/Time.h"
#include "platform/input/Screen.h"
#include "platform/render/GlShader.h"
#include "platform/render/ui/FontAtlas.h"
#include "platform/render/ui/UiPainter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sb {

FrameStatsOverlay::FrameStatsOverlay(std::shared_ptr<UiPainter> painter)
    : painter_(painter ? std::move(painter) : std::make_shared<UiPainter>(FontAtlas::Default())) {
    // Each byte decodes to at most one glyph, so this capacity covers the longest text and Build
    // need not grow the vector.
    glyphs_.reserve(sizeof text_);
    // Gives Lines valid text before the first Draw.
    Format();
}

FrameStatsOverlay::~FrameStatsOverlay() = default;

void FrameStatsOverlay::Sample(float realFrameSeconds) {
    // One NaN or infinite value would stay in the running average for good, so such samples are
    // dropped.
    if (!std::isfinite(realFrameSeconds) || realFrameSeconds < 0) return;
    const float ms = realFrameSeconds * 1000.0f;
    // A time constant of 16 frames (a quarter second at 60 Hz): steady enough to read, quick enough
    // to show a hitch.
    smoothedMs_ = hasSample_ ? smoothedMs_ + (ms - smoothedMs_) * 0.0625f : ms;
    hasSample_ = true;
}

void FrameStatsOverlay::Format() {
    const float scale = Engine::CurrentOrNull() ? Time::TimeScale() : 1.0f;
    const int n = std::snprintf(text_, sizeof text_, "%.1f ms\n%d draw calls\ntime x%.2f", smoothedMs_,
                                RenderStats::lastFrameDrawCalls, scale);
    // snprintf returns the length it wanted, which can exceed the buffer, or a negative value on
    // error. The clamp keeps the view within 0 to 95 characters.
    length_ = std::clamp(n, 0, static_cast<int>(sizeof text_) - 1);
}

void FrameStatsOverlay::Build(const FrameTarget& target, float pixelScale, unsigned atlasTexture, UiDrawList& out) {
    out.Clear();
    Format();
    if (target.width <= 0 || target.height <= 0 || !(pixelScale > 0)) return;
    const FontAtlas& atlas = painter_->Atlas();
    const float px = kTextPixels * pixelScale, margin = kMargin * pixelScale;
    const Vec2 size = TextLayout::Measure(atlas, Lines(), px);
    const Vec2 padding(margin, margin * 0.5f);
    const Vec2 boxSize = size + 2.0f * padding;
    // The bottom-left corner: the top strip is the HUD's (its counter sits top left), and the foot's
    // banner keeps its text in the middle.
    const Rect box{{margin, margin}, boxSize};
    out.AddQuad(atlasTexture, box, atlas.WhiteUv(), atlas.WhiteUv(), Color(0, 0, 0, 0.75f));
    glyphs_.clear();
    TextLayout::Layout(atlas, Lines(), px, Rect{box.min + padding, size}, TextAlignment::UpperLeft, glyphs_);
    for (const GlyphQuad& g : glyphs_) out.AddQuad(atlasTexture, g.rect, g.uvMin, g.uvMax, Color(1, 1, 1, 1));
}

void FrameStatsOverlay::Draw(const FrameTarget& target) {
    // The UI's frame time: the real one, and in a paused frame the clock's (the world's reads 0).
    if (Engine::CurrentOrNull()) Sample(Time::UiFrameTime());
    if (!visible_ || !painter_->EnsureGl()) return;
    const float pixelScale = static_cast<float>(target.height) / static_cast<float>(Screen::Height());
    Build(target, pixelScale, painter_->AtlasTexture(), list_);
    painter_->Draw(list_, target);
}

} // namespace sb
