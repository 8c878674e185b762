#pragma once
#include "platform/render/RenderPass.h"
#include "platform/render/ui/TextLayout.h"
#include "platform/render/ui/UiDrawList.h"

#include <memory>
#include <string_view>
#include <vector>

namespace sb {

class UiPainter;

// A read-out in the bottom-left corner (the "Show frame stats" setting): frame time (smoothed over about a quarter second),
// the draw calls of the previous frame and the time scale, white on a dark box so it reads
// over any scene. Hidden until shown; the frame time is tracked while hidden too, so the number
// is settled the moment it appears. Its own box and text are one more draw call.
class FrameStatsOverlay : public IRenderPass {
public:
    // Shares the UI renderer's painter when given one.
    explicit FrameStatsOverlay(std::shared_ptr<UiPainter> painter = nullptr);
    ~FrameStatsOverlay() override;

    void Draw(const FrameTarget& target) override;

    void Toggle() { visible_ = !visible_; }
    void SetVisible(bool visible) { visible_ = visible; }
    bool Visible() const { return visible_; }

    // Takes one frame's real duration into the smoothed value.
    void Sample(float realFrameSeconds);
    // The read-out as drawn: "16.7 ms\n3 draw calls\ntime x1.00".
    std::string_view Lines() const { return {text_, static_cast<size_t>(length_)}; }
    // Fills `out` with the box and text for a target with `pixelScale` drawable pixels per
    // screen pixel (on the atlas texture `atlasTexture`).
    void Build(const FrameTarget& target, float pixelScale, unsigned atlasTexture, UiDrawList& out);

    static constexpr float kTextPixels = 18; // screen pixels per em
    static constexpr float kMargin = 6;      // screen pixels

private:
    void Format();

    std::shared_ptr<UiPainter> painter_;
    UiDrawList list_;
    std::vector<GlyphQuad> glyphs_;
    char text_[96] = {};
    int length_ = 0;
    float smoothedMs_ = 0;
    bool hasSample_ = false;
    bool visible_ = false;
};

} // namespace sb
