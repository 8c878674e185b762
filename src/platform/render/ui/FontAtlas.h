#pragma once
#include "platform/math/Math.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace sb {

// Where a glyph sits in the atlas and how it stands on the baseline, at the atlas's bake size.
// Offsets are from the pen position on the baseline, y up.
struct GlyphInfo {
    Vec2 uvMin{0, 0};   // atlas corner at the glyph's lower-left
    Vec2 uvMax{0, 0};   // and at its upper-right
    Vec2 offsetMin{0, 0};
    Vec2 offsetMax{0, 0};
    float advance = 0;
    bool HasBitmap() const { return offsetMax.x > offsetMin.x && offsetMax.y > offsetMin.y; }
};

// One font rasterised once at one size (48 px per em) into a single-channel coverage bitmap:
// printable ASCII and the Latin-1 letters and signs (U+00A0..U+00FF). Text of other sizes
// scales the glyphs with bilinear filtering and mipmaps, which stays legible from about a third
// of the bake size up to twice it -- the range a phone HUD uses.
//
// The bitmap also holds a solid block, so plain coloured quads ("White" images) share the
// glyphs' texture and a HUD of images and labels draws in one call, and a hollow box glyph that
// stands in for everything when the font could not be read.
//
// Below the glyphs sit the UI skin's shapes, drawn in code with antialiased edges: a disc whose
// quarters are the corners of rounded panels (UiBatchBuilder slices it nine ways) and the HUD's
// icons (restart, pause, enemy, clock, blade), so a skinned HUD is still one draw call.
enum class UiShape { Disc, Restart, Pause, Enemy, Clock, Blade, Finger, Lock, Star, Count };

class FontAtlas {
public:
    static constexpr float kBakeSize = 48.0f;

    // The embedded UI font, rasterised on first use and shared by every renderer.
    static const FontAtlas& Default();

    // Rasterises `ttf`. False when the bytes are not a usable font; the atlas is still complete
    // then (block and box glyph only), so text draws as boxes rather than crashing.
    bool Build(std::span<const unsigned char> ttf);

    bool HasFont() const { return hasFont_; }
    // Null for code points the atlas does not hold.
    const GlyphInfo* Find(char32_t codePoint) const;
    // What text draws for a code point: its glyph, else '?', else the box.
    const GlyphInfo& GlyphFor(char32_t codePoint) const;
    const GlyphInfo& BoxGlyph() const { return box_; }

    // Vertical metrics at the bake size: ascent above the baseline, descent below it (negative),
    // and the gap between one line's descent and the next one's ascent.
    float Ascent() const { return ascent_; }
    float Descent() const { return descent_; }
    float LineGap() const { return lineGap_; }

    int Width() const { return kWidth; }
    int Height() const { return kHeight; }
    // Row 0 is the top row (texture coordinate v = 0).
    const std::vector<uint8_t>& Pixels() const { return pixels_; }
    // A texture coordinate inside the solid block.
    Vec2 WhiteUv() const { return whiteUv_; }
    // A shape's square cell: uvMin at its lower-left, uvMax at its upper-right (like glyphs).
    struct ShapeUv {
        Vec2 uvMin{0, 0}, uvMax{0, 0};
    };
    const ShapeUv& Shape(UiShape s) const { return shapes_[static_cast<size_t>(s)]; }
    // The shape a sprite name stands for ("Rounded" is the disc), or Count for none.
    static UiShape ShapeNamed(std::string_view name);
    static constexpr int kShapeSize = 96; // texels per side of a shape's cell

private:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 616;
    static constexpr int kReservedRows = 152; // bottom strip: solid block, box glyph, shapes
    static constexpr char32_t kLast = 0xFF;

    void BuildFallbacks();
    void BuildShapes();

    std::vector<uint8_t> pixels_;
    std::array<GlyphInfo, kLast + 1> glyphs_{};
    std::array<bool, kLast + 1> present_{};
    GlyphInfo box_;
    Vec2 whiteUv_{0, 0};
    std::array<ShapeUv, static_cast<size_t>(UiShape::Count)> shapes_{};
    float ascent_ = kBakeSize * 0.8f;
    float descent_ = -kBakeSize * 0.2f;
    float lineGap_ = 0;
    bool hasFont_ = false;
};

} // namespace sb
