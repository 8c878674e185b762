/*
 * Turns UTF-8 text into positioned glyph quads. Layout and Measure split the text with ForEachLine
 * and size lines with LineWidth, so both agree on widths and line counts. NextCodePoint feeds them
 * one character at a time by shortening the view it is given. The code keeps no state, and all
 * atlas metrics are scaled by pixelSize over the bake size.
 */
#include "platform/render/ui/TextLayout.h"

#include "platform/render/ui/FontAtlas.h"

#include <algorithm>
#include <cmath>

namespace sb {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

bool Usable(float pixelSize) { return std::isfinite(pixelSize) && pixelSize > 0; }

// The glyph a code point draws with, or null for those that only move the pen (none here) or
// do nothing at all ('\r').
const GlyphInfo* GlyphOf(const FontAtlas& atlas, char32_t cp) {
    if (cp == U'\r') return nullptr;
    if (cp == U'\t') cp = U' ';
    return &atlas.GlyphFor(cp);
}

// Sums advances without rounding. The view is taken by value, so consuming it here leaves the
// caller's line intact.
float LineWidth(const FontAtlas& atlas, std::string_view line, float scale) {
    float w = 0;
    while (!line.empty())
        if (const GlyphInfo* g = GlyphOf(atlas, TextLayout::NextCodePoint(line))) w += g->advance * scale;
    return w;
}

template <class F>
void ForEachLine(std::string_view text, F f) {
    size_t index = 0;
    for (;;) {
        const size_t nl = text.find('\n');
        f(text.substr(0, nl), index++);
        // The test comes after the callback, so text ending in a newline still yields a last,
        // empty line. That matches LineCount: "a\n" is two lines in both.
        if (nl == std::string_view::npos) return;
        text.remove_prefix(nl + 1);
    }
}

size_t LineCount(std::string_view text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1; }
} // namespace

// The text must not be empty, since the first byte is read at once. Every path removes at least
// one byte, which is what ends the callers' loops. For example, C3 A9 gives 3 from the lead byte,
// then (3 << 6) | 0x29 = 0xE9.
char32_t TextLayout::NextCodePoint(std::string_view& text) {
    const auto b0 = static_cast<unsigned char>(text[0]);
    int length = 0;
    char32_t cp = 0;
    if (b0 < 0x80) length = 1, cp = b0;
    else if ((b0 & 0xE0) == 0xC0) length = 2, cp = b0 & 0x1F;
    else if ((b0 & 0xF0) == 0xE0) length = 3, cp = b0 & 0x0F;
    else if ((b0 & 0xF8) == 0xF0) length = 4, cp = b0 & 0x07;
    // Length 0 means a stray continuation byte or an invalid lead byte; the other case is a
    // sequence cut off by the end of the text.
    if (length == 0 || text.size() < static_cast<size_t>(length)) {
        text.remove_prefix(1);
        return kReplacement;
    }
    for (int i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(text[static_cast<size_t>(i)]);
        if ((b & 0xC0) != 0x80) {
            // Only the lead byte is dropped, so the byte that broke the sequence is decoded afresh
            // and a valid character there is kept.
            text.remove_prefix(1);
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms would let one character hide behind another's bytes.
    constexpr char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    // The table is indexed by sequence length. C0 AF decodes to 0x2F, below the two-byte minimum
    // of 0x80, so the pair becomes one replacement character.
    text.remove_prefix(static_cast<size_t>(length));
    return cp < minimum[length] ? kReplacement : cp;
}

float TextLayout::LineHeight(const FontAtlas& atlas, float pixelSize) {
    // Descent is negative, so subtracting it adds to the height.
    return (atlas.Ascent() - atlas.Descent() + atlas.LineGap()) * pixelSize / FontAtlas::kBakeSize;
}

Vec2 TextLayout::Measure(const FontAtlas& atlas, std::string_view text, float pixelSize) {
    if (text.empty() || !Usable(pixelSize)) return {0, 0};
    const float scale = pixelSize / FontAtlas::kBakeSize;
    float width = 0;
    ForEachLine(text, [&](std::string_view line, size_t) { width = std::max(width, LineWidth(atlas, line, scale)); });
    // The line gap counts only between lines. With ascent 38.4, descent -9.6 and no gap, three
    // lines at size 24 measure 24 + 2 * 24 = 72.
    const float height = (atlas.Ascent() - atlas.Descent()) * scale +
                         static_cast<float>(LineCount(text) - 1) * LineHeight(atlas, pixelSize);
    return {width, height};
}

void TextLayout::Layout(const FontAtlas& atlas, std::string_view text, float pixelSize, const Rect& rect,
                        TextAlignment alignment, std::vector<GlyphQuad>& out) {
    if (text.empty() || !Usable(pixelSize)) return;
    const float scale = pixelSize / FontAtlas::kBakeSize;
    const float lineHeight = LineHeight(atlas, pixelSize);
    const float blockHeight = Measure(atlas, text, pixelSize).y;

    // Relies on the alignment values running row by row, three to a row: value 4 gives column 1
    // and row 1, the centre.
    const int column = static_cast<int>(alignment) % 3; // left, centre, right
    const int row = static_cast<int>(alignment) / 3;    // upper, middle, lower
    const float top = row == 0   ? rect.Max().y
                      : row == 1 ? rect.Center().y + blockHeight * 0.5f
                                 : rect.min.y + blockHeight;

    ForEachLine(text, [&](std::string_view line, size_t index) {
        const float width = LineWidth(atlas, line, scale);
        float x = column == 0   ? rect.min.x
                  : column == 1 ? rect.Center().x - width * 0.5f
                                : rect.Max().x - width;
        x = std::round(x);
        // Each baseline is computed from the block's top rather than from the previous line, so
        // rounding errors do not add up down the block.
        const float baseline = std::round(top - atlas.Ascent() * scale - static_cast<float>(index) * lineHeight);
        while (!line.empty()) {
            const GlyphInfo* g = GlyphOf(atlas, NextCodePoint(line));
            if (!g) continue;
            if (g->HasBitmap()) {
                const Vec2 lo = Vec2(x, baseline) + g->offsetMin * scale;
                const Vec2 hi = Vec2(x, baseline) + g->offsetMax * scale;
                out.push_back(GlyphQuad{Rect{lo, hi - lo}, g->uvMin, g->uvMax});
            }
            // The pen keeps its fraction between glyphs, so the line's extent matches LineWidth.
            // Glyphs without a bitmap, such as spaces, also advance it.
            x += g->advance * scale;
        }
    });
}

} // namespace sb
