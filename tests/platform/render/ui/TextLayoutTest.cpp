/*
 * Checks how text becomes glyph quads, using only the font atlas and no GL. Most tests go through
 * Lay, which returns the quads for a string, and Pen, which takes a glyph's own offset off its
 * quad to recover where the pen stood. Expected positions come from the atlas's metrics scaled by
 * pixel size over kBakeSize, so they hold for whatever font is loaded. The y axis points up, so
 * later lines have smaller y values.
 */
#include "platform/render/ui/TextLayout.h"

#include "platform/render/ui/FontAtlas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace sb {
namespace {

const FontAtlas& Atlas() { return FontAtlas::Default(); }

// The default rect is a corner and a size: x 100 to 500, y 200 to 500.
std::vector<GlyphQuad> Lay(std::string_view text, float px, Rect rect = {{100, 200}, {400, 300}},
                           TextAlignment a = TextAlignment::UpperLeft) {
    std::vector<GlyphQuad> out;
    TextLayout::Layout(Atlas(), text, px, rect, a, out);
    return out;
}

// The pen position a quad of glyph `g` was placed from.
Vec2 Pen(const GlyphQuad& q, const GlyphInfo& g, float px) { return q.rect.min - g.offsetMin * (px / FontAtlas::kBakeSize); }

TEST(TextLayout, TheAtlasHoldsPrintableAsciiAndLatin1AndNothingBeyond) {
    // Stops here without a font, because the lookups further down are dereferenced without a
    // check.
    ASSERT_TRUE(Atlas().HasFont());
    for (char32_t cp = 0x20; cp <= 0xFF; ++cp) {
        if (cp > 0x7E && cp < 0xA0) continue;
        EXPECT_NE(Atlas().Find(cp), nullptr) << "U+" << std::hex << static_cast<unsigned>(cp);
    }
    EXPECT_EQ(Atlas().Find(0x7F), nullptr);
    EXPECT_EQ(Atlas().Find(0x20AC), nullptr); // euro sign
    EXPECT_TRUE(Atlas().Find(U'g')->HasBitmap());
    // A space has an entry for its advance but nothing to draw, so it widens a line without adding
    // a quad.
    EXPECT_FALSE(Atlas().Find(U' ')->HasBitmap());
}

TEST(TextLayout, GlyphsAdvanceByTheirScaledAdvance) {
    const float advA = Atlas().Find(U'A')->advance;
    const auto quads = Lay("AAA", 24);
    ASSERT_EQ(quads.size(), 3u);
    // 24 is half the bake size of 48, hence the 0.5. The quads show the same letter, so its offset
    // cancels out and the difference is the advance alone.
    EXPECT_FLOAT_EQ(quads[1].rect.min.x - quads[0].rect.min.x, advA * 0.5f);
    EXPECT_FLOAT_EQ(quads[2].rect.min.x - quads[1].rect.min.x, advA * 0.5f);
    EXPECT_FLOAT_EQ(TextLayout::Measure(Atlas(), "AAA", 48).x, 3 * advA);
    // At 48 the scale is 1. The space adds its width although it has no quad.
    EXPECT_FLOAT_EQ(TextLayout::Measure(Atlas(), "A A", 48).x, 2 * advA + Atlas().Find(U' ')->advance);
    EXPECT_FLOAT_EQ(quads[0].rect.size.y, (Atlas().Find(U'A')->offsetMax.y - Atlas().Find(U'A')->offsetMin.y) * 0.5f);
}

TEST(TextLayout, AlignmentPlacesTheBlockInTheRect) {
    // Rect x 100..500, y 200..500. Horizontal share of the spare width goes left of the line,
    // vertical share of the spare height above the block.
    struct Row {
        TextAlignment alignment;
        float left, above;
    };
    const float px = 40, scale = px / FontAtlas::kBakeSize;
    const Vec2 size = TextLayout::Measure(Atlas(), "Ab", px);
    const GlyphInfo& a = *Atlas().Find(U'A');
    for (const Row& r : {Row{TextAlignment::UpperLeft, 0, 0}, Row{TextAlignment::UpperCenter, 0.5f, 0},
                         Row{TextAlignment::UpperRight, 1, 0}, Row{TextAlignment::MiddleLeft, 0, 0.5f},
                         Row{TextAlignment::MiddleCenter, 0.5f, 0.5f}, Row{TextAlignment::MiddleRight, 1, 0.5f},
                         Row{TextAlignment::LowerLeft, 0, 1}, Row{TextAlignment::LowerCenter, 0.5f, 1},
                         Row{TextAlignment::LowerRight, 1, 1}}) {
        const auto quads = Lay("Ab", px, {{100, 200}, {400, 300}}, r.alignment);
        ASSERT_EQ(quads.size(), 2u);
        const Vec2 pen = Pen(quads[0], a, px);
        // The rect's top is 500. For a lower alignment the whole spare height goes above, so top
        // is 200 + size.y and the block rests on the rect's bottom edge.
        const float top = 500 - (300 - size.y) * r.above;
        // The start of the line is snapped to a whole pixel after alignment. A text 51 wide,
        // centred, would start at 100 + 349 / 2 = 274.5 before rounding.
        EXPECT_NEAR(pen.x, std::round(100 + (400 - size.x) * r.left), 1e-3) << static_cast<int>(r.alignment);
        // The baseline lies one scaled ascent below the block's top and is snapped as well.
        EXPECT_NEAR(pen.y, std::round(top - Atlas().Ascent() * scale), 1e-3) << static_cast<int>(r.alignment);
    }
}

TEST(TextLayout, NewlinesStartLinesOneLineHeightLowerEachAlignedOnItsOwn) {
    const float px = 32, lh = TextLayout::LineHeight(Atlas(), px);
    const GlyphInfo& a = *Atlas().Find(U'A');
    const auto left = Lay("A\nA\n\nA", px);
    // Four lines but three quads: the empty line draws nothing and still takes its height, which
    // puts the last A three line heights below the first.
    ASSERT_EQ(left.size(), 3u);
    const Vec2 p0 = Pen(left[0], a, px);
    EXPECT_FLOAT_EQ(Pen(left[1], a, px).x, p0.x);
    // Each of the two baselines can be off by half a pixel from rounding, so their distance can be
    // off by one.
    EXPECT_NEAR(p0.y - Pen(left[1], a, px).y, lh, 1.0f); // baselines are snapped to pixels
    EXPECT_NEAR(p0.y - Pen(left[2], a, px).y, 3 * lh, 1.0f);
    EXPECT_NEAR(TextLayout::Measure(Atlas(), "A\nA\n\nA", px).y,
                TextLayout::Measure(Atlas(), "A", px).y + 3 * lh, 1e-3);

    const float adv = a.advance * px / FontAtlas::kBakeSize;
    const auto centred = Lay("A\nAAA", px, {{100, 200}, {400, 300}}, TextAlignment::MiddleCenter);
    ASSERT_EQ(centred.size(), 4u);
    // The rect's middle is 100 + 400 / 2 = 300, and each line starts half its own width to the
    // left of it. Quad 1 is the first letter of the second line.
    EXPECT_FLOAT_EQ(Pen(centred[0], a, px).x, std::round(300 - adv / 2));
    EXPECT_FLOAT_EQ(Pen(centred[1], a, px).x, std::round(300 - 3 * adv / 2));
    EXPECT_TRUE(Lay("\n\n", px).empty());
}

TEST(TextLayout, CharactersOutsideTheAtlasAndBrokenUtf8ShowAsQuestionMarks) {
    const GlyphInfo& question = *Atlas().Find(U'?');
    struct Row {
        const char* text;
        const GlyphInfo* expected;
    };
    for (const Row& r : {Row{"\xE2\x82\xAC", &question},    // euro sign: not in the atlas
                         Row{"\xFF", &question},            // never valid in UTF-8
                         Row{"\xC3", &question},            // cut off before its second byte
                         Row{"\xC0\xAF", &question},        // overlong '/'
                         Row{"\x01", &question},            // a control character
                         Row{"\xC3\xA9", Atlas().Find(0xE9)}}) { // e acute, in the atlas
        const auto quads = Lay(r.text, 48);
        // A broken sequence gives one mark, not one per byte: the two bytes of the overlong '/'
        // become a single '?'.
        ASSERT_EQ(quads.size(), 1u) << r.text;
        // The place in the atlas tells which glyph was used.
        EXPECT_EQ(quads[0].uvMin, r.expected->uvMin) << r.text;
    }
    // If both glyphs shared a place, the last row above could not tell them apart.
    EXPECT_NE(Atlas().Find(0xE9)->uvMin, question.uvMin);
    // '\r' is nothing, a tab is a space.
    EXPECT_FLOAT_EQ(TextLayout::Measure(Atlas(), "A\r", 48).x, TextLayout::Measure(Atlas(), "A", 48).x);
    EXPECT_FLOAT_EQ(TextLayout::Measure(Atlas(), "A\tA", 48).x, TextLayout::Measure(Atlas(), "A A", 48).x);
}

TEST(TextLayout, EmptyTextAndUnusableSizesLayOutNothing) {
    // 32 is a usable size and is paired with the empty text. The zero, negative, NaN and infinite
    // sizes are paired with "Hi", so there the size alone is the reason nothing is laid out.
    for (float px : {32.0f, 0.0f, -8.0f, NAN, INFINITY}) {
        const std::string_view text = px == 32.0f ? "" : "Hi";
        EXPECT_TRUE(Lay(text, px).empty()) << px;
        EXPECT_EQ(TextLayout::Measure(Atlas(), text, px), Vec2(0, 0)) << px;
    }
}

TEST(TextLayout, AnUnreadableFontStillDrawsEveryCharacterAsABox) {
    FontAtlas broken;
    const unsigned char garbage[] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(broken.Build(garbage));
    // A second failed build on the same atlas, this time with no data at all. The fallback shapes
    // have to be there afterwards.
    EXPECT_FALSE(broken.Build({}));
    std::vector<GlyphQuad> quads;
    TextLayout::Layout(broken, "A?", 48, {{0, 0}, {200, 100}}, TextAlignment::UpperLeft, quads);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].uvMin, broken.BoxGlyph().uvMin);
    // Even '?' falls back to the box, because without a font there is no question mark to stand in
    // for other characters.
    EXPECT_EQ(quads[1].uvMin, broken.BoxGlyph().uvMin);
    // The solid block is there too, so images still draw.
    const Vec2 w = broken.WhiteUv();
    // WhiteUv is a fraction of the atlas size, so multiplying by width and height gives the texel.
    // Pixels holds one byte per texel, row after row.
    const auto x = static_cast<size_t>(w.x * broken.Width()), y = static_cast<size_t>(w.y * broken.Height());
    EXPECT_EQ(broken.Pixels()[y * static_cast<size_t>(broken.Width()) + x], 255);
}

} // namespace
} // namespace sb
