#pragma once
#include "platform/math/Math.h"
#include "platform/ui/Rect.h"
#include "platform/ui/Text.h"

#include <string_view>
#include <vector>

namespace sb {

class FontAtlas;

// One glyph placed on the screen: its rect in pixels (y up) and the atlas corners to show in it.
struct GlyphQuad {
    Rect rect;
    Vec2 uvMin{0, 0};
    Vec2 uvMax{0, 0};
};

// Lays text out in a rect, in pixels. `pixelSize` is the em size. Lines break at '\n' only (no
// wrapping: a label's rect is authored for its words, and text that overflows stays visible
// rather than vanishing); '\r' is ignored so files with CRLF line ends read the same, a tab is
// a space. Text is UTF-8; a code point the atlas lacks, or a malformed byte, shows as '?'.
//
// The block of lines is aligned as a whole vertically, each line on its own horizontally. Line
// starts and baselines are snapped to whole pixels so text at the bake size stays sharp.
class TextLayout {
public:
    // Appends the quads of the visible glyphs (spaces have none) in reading order.
    static void Layout(const FontAtlas& atlas, std::string_view text, float pixelSize, const Rect& rect,
                       TextAlignment alignment, std::vector<GlyphQuad>& out);
    // Widest line and the block's height (ascent of the first line to descent of the last), in
    // pixels; zero for empty text.
    static Vec2 Measure(const FontAtlas& atlas, std::string_view text, float pixelSize);
    static float LineHeight(const FontAtlas& atlas, float pixelSize);

    // Decodes one code point from the front of `text` and advances it. Malformed input yields
    // U+FFFD and consumes one byte.
    static char32_t NextCodePoint(std::string_view& text);
};

} // namespace sb
