#include "platform/render/ui/FontAtlas.h"

#include "platform/Log.h"
#include "platform/render/ui/EmbeddedFont.h"
#include "platform/render/ui/StbTruetype.h"

namespace sb {

const FontAtlas& FontAtlas::Default() {
    static const FontAtlas atlas = [] {
        FontAtlas a;
        if (!a.Build(EmbeddedFontData())) Log::Error("the embedded UI font could not be read; text shows as boxes");
        return a;
    }();
    return atlas;
}

const GlyphInfo* FontAtlas::Find(char32_t codePoint) const {
    if (codePoint > kLast || !present_[codePoint]) return nullptr;
    return &glyphs_[codePoint];
}

const GlyphInfo& FontAtlas::GlyphFor(char32_t codePoint) const {
    if (const GlyphInfo* g = Find(codePoint)) return *g;
    if (const GlyphInfo* q = Find(U'?')) return *q;
    return box_;
}

void FontAtlas::BuildFallbacks() {
    // Solid block in the strip's lower-left; images sample its centre, far from any edge, so
    // neither filtering nor mipmaps bring in neighbouring texels.
    const int strip = kHeight - kReservedRows;
    constexpr int block = 16;
    for (int y = strip + 4; y < strip + 4 + block; ++y)
        for (int x = 4; x < 4 + block; ++x) pixels_[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)] = 255;
    whiteUv_ = Vec2((4 + block * 0.5f) / kWidth, (strip + 4 + block * 0.5f) / kHeight);

    // Hollow box a little narrower than a capital, standing on the baseline.
    constexpr int bx = 32, by = 4, bw = 26, bh = 36, line = 3;
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x) {
            const bool edge = x < line || y < line || x >= bw - line || y >= bh - line;
            if (edge) pixels_[static_cast<size_t>(strip + by + y) * kWidth + static_cast<size_t>(bx + x)] = 255;
        }
    box_.uvMin = Vec2(static_cast<float>(bx) / kWidth, static_cast<float>(strip + by + bh) / kHeight);
    box_.uvMax = Vec2(static_cast<float>(bx + bw) / kWidth, static_cast<float>(strip + by) / kHeight);
    box_.offsetMin = Vec2(3, 0);
    box_.offsetMax = Vec2(3 + bw, bh);
    box_.advance = bw + 6;
}

bool FontAtlas::Build(std::span<const unsigned char> ttf) {
    pixels_.assign(static_cast<size_t>(kWidth) * kHeight, 0);
    present_.fill(false);
    glyphs_.fill(GlyphInfo{});
    hasFont_ = false;
    BuildFallbacks();

    stbtt_fontinfo info;
    const int offset = ttf.empty() ? -1 : stbtt_GetFontOffsetForIndex(ttf.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&info, ttf.data(), offset)) return false;

    const float scale = stbtt_ScaleForMappingEmToPixels(&info, kBakeSize);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    ascent_ = static_cast<float>(ascent) * scale;
    descent_ = static_cast<float>(descent) * scale;
    lineGap_ = static_cast<float>(gap) * scale;

    struct Range {
        char32_t first, last;
    };
    constexpr Range ranges[] = {{0x20, 0x7E}, {0xA0, 0xFF}};
    std::vector<stbtt_packedchar> packed[2];
    stbtt_pack_range stbRanges[2];
    for (int i = 0; i < 2; ++i) {
        packed[i].resize(ranges[i].last - ranges[i].first + 1);
        stbRanges[i] = stbtt_pack_range{};
        stbRanges[i].font_size = STBTT_POINT_SIZE(kBakeSize);
        stbRanges[i].first_unicode_codepoint_in_range = static_cast<int>(ranges[i].first);
        stbRanges[i].num_chars = static_cast<int>(packed[i].size());
        stbRanges[i].chardata_for_range = packed[i].data();
    }
    // Glyphs go above the reserved strip; 4 px of padding keeps neighbours apart down to the
    // mip level a third-size text reads from.
    stbtt_pack_context pack;
    if (!stbtt_PackBegin(&pack, pixels_.data(), kWidth, kHeight - kReservedRows, kWidth, 4, nullptr)) return false;
    const int ok = stbtt_PackFontRanges(&pack, ttf.data(), 0, stbRanges, 2);
    stbtt_PackEnd(&pack);
    if (!ok) Log::Warning("UI font atlas: some glyphs did not fit and will show as '?'");

    for (int i = 0; i < 2; ++i) {
        for (size_t k = 0; k < packed[i].size(); ++k) {
            const stbtt_packedchar& p = packed[i][k];
            const char32_t cp = ranges[i].first + static_cast<char32_t>(k);
            // A glyph the packer could not place has an empty box but no advance either.
            if (p.xadvance <= 0 && !(p.x1 > p.x0)) continue;
            GlyphInfo& g = glyphs_[cp];
            g.uvMin = Vec2(static_cast<float>(p.x0) / kWidth, static_cast<float>(p.y1) / kHeight);
            g.uvMax = Vec2(static_cast<float>(p.x1) / kWidth, static_cast<float>(p.y0) / kHeight);
            g.offsetMin = Vec2(p.xoff, -p.yoff2);
            g.offsetMax = Vec2(p.xoff2, -p.yoff);
            g.advance = p.xadvance;
            present_[cp] = true;
        }
    }
    hasFont_ = true;
    return true;
}

} // namespace sb
