#include "platform/render/ui/FontAtlas.h"

#include "platform/Log.h"
#include "platform/render/ui/EmbeddedFont.h"
#include "platform/render/ui/StbTruetype.h"

#include <algorithm>
#include <cmath>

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

namespace {

// The shapes in their cell's own square, x right and y up in -1..1: true inside.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

bool InsideShape(UiShape shape, float x, float y) {
    const float r = std::hypot(x, y);
    switch (shape) {
    case UiShape::Disc: return r <= 46.0f / 48.0f;
    case UiShape::Restart: {
        // A ring open at the upper right, its end led by an arrowhead pointing round the circle.
        constexpr float kPi = 3.14159265f;
        const float a = std::atan2(y, x); // -pi..pi, 0 to the right
        const bool inGap = a > 0.15f * kPi && a < 0.48f * kPi;
        if (r >= 0.5f && r <= 0.78f && !inGap) return true;
        // Arrowhead at the gap's lower end (angle 0.15 pi), pointing clockwise (down the ring).
        const float ca = std::cos(0.15f * kPi), sa = std::sin(0.15f * kPi);
        const float tipX = 0.64f * ca + 0.4f * sa, tipY = 0.64f * sa - 0.4f * ca; // ahead, clockwise
        const float b1x = 0.22f * ca, b1y = 0.22f * sa, b2x = 1.06f * ca, b2y = 1.06f * sa;
        auto side = [](float ax, float ay, float bx, float by, float px, float py) {
            return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
        };
        const float d1 = side(b1x, b1y, b2x, b2y, x, y), d2 = side(b2x, b2y, tipX, tipY, x, y),
                    d3 = side(tipX, tipY, b1x, b1y, x, y);
        return (d1 <= 0 && d2 <= 0 && d3 <= 0) || (d1 >= 0 && d2 >= 0 && d3 >= 0);
    }
    case UiShape::Pause:
        return std::fabs(y) <= 0.7f && std::fabs(x) >= 0.14f && std::fabs(x) <= 0.52f;
    case UiShape::Enemy: {
        // A bust: round head over rounded shoulders.
        if (std::hypot(x, y - 0.38f) <= 0.32f) return true;
        const float sx = x / 0.78f, sy = (y + 0.85f) / 0.72f;
        return y <= 0.02f && y >= -0.85f && sx * sx + sy * sy <= 1.0f;
    }
    case UiShape::Clock:
        if (r >= 0.72f && r <= 0.9f) return true;
        return SegmentDistance(x, y, 0, 0, 0, 0.55f) <= 0.07f || SegmentDistance(x, y, 0, 0, 0.4f, 0) <= 0.07f;
    case UiShape::Blade: {
        // A long blade on the diagonal, its edge narrowing to the point, with a guard and grip.
        const float along = (x + y) * 0.70710678f; // -1.4..1.4 along the blade
        const float halfWidth = 0.11f * std::clamp((0.95f - along) / 0.35f, 0.0f, 1.0f);
        if (along >= -0.35f && along <= 0.95f && std::fabs((x - y) * 0.70710678f) <= halfWidth) return true;
        if (SegmentDistance(x, y, -0.6f, -0.1f, -0.1f, -0.6f) <= 0.08f) return true;
        return SegmentDistance(x, y, -0.78f, -0.78f, -0.45f, -0.45f) <= 0.08f;
    }
    case UiShape::Finger: {
        // A hand seen from its back pointing up: the index finger raised over a closed fist, the
        // thumb along its side.
        if (SegmentDistance(x, y, -0.08f, -0.05f, -0.08f, 0.74f) <= 0.17f) return true;
        const float fx = std::max(std::fabs(x - 0.04f) - 0.22f, 0.0f), fy = std::max(std::fabs(y + 0.42f) - 0.2f, 0.0f);
        if (std::hypot(fx, fy) <= 0.24f) return true;
        return SegmentDistance(x, y, -0.46f, -0.42f, -0.58f, -0.02f) <= 0.12f;
    }
    case UiShape::Lock: {
        // A padlock: a rounded body under an open-topped ring, the shackle.
        const float bx = std::max(std::fabs(x) - 0.5f, 0.0f), by = std::max(std::fabs(y + 0.3f) - 0.32f, 0.0f);
        if (std::hypot(bx, by) <= 0.12f) return !(std::hypot(x, y + 0.22f) <= 0.12f || SegmentDistance(x, y, 0, -0.22f, 0, -0.48f) <= 0.06f);
        const float ring = std::hypot(x, y - 0.18f);
        return y >= 0.18f ? ring >= 0.28f && ring <= 0.44f : std::fabs(x) >= 0.28f && std::fabs(x) <= 0.44f && y >= 0.0f;
    }
    case UiShape::Star: {
        // A five-pointed star, one point up: inside when within the edge between two points.
        constexpr float kPi = 3.14159265f;
        const float a = std::atan2(x, y); // 0 up, clockwise
        const float sector = 2 * kPi / 5;
        const float local = std::fabs(std::fmod(a + kPi * 2 + sector / 2, sector) - sector / 2); // 0 at a point
        const float outer = 0.95f, inner = 0.4f;
        // The edge from the point (angle 0, outer) to the notch (angle sector/2, inner).
        const float px = outer, py = 0, qx = inner * std::cos(sector / 2), qy = inner * std::sin(sector / 2);
        const float rx = r * std::cos(local), ry = r * std::sin(local);
        return (qx - px) * (ry - py) - (qy - py) * (rx - px) >= 0;
    }
    case UiShape::Count: break;
    }
    return false;
}

} // namespace

UiShape FontAtlas::ShapeNamed(std::string_view name) {
    if (name == "Rounded") return UiShape::Disc;
    if (name == "IconRestart") return UiShape::Restart;
    if (name == "IconPause") return UiShape::Pause;
    if (name == "IconEnemy") return UiShape::Enemy;
    if (name == "IconClock") return UiShape::Clock;
    if (name == "IconBlade") return UiShape::Blade;
    if (name == "IconFinger") return UiShape::Finger;
    if (name == "IconLock") return UiShape::Lock;
    if (name == "IconStar") return UiShape::Star;
    return UiShape::Count;
}

void FontAtlas::BuildShapes() {
    // Cells side by side to the right of the box glyph, 4 texels apart so mipmaps keep them apart;
    // coverage from 4 x 4 samples per texel gives the edges their antialiasing.
    const int strip = kHeight - kReservedRows;
    constexpr int kSamples = 4;
    for (size_t i = 0; i < shapes_.size(); ++i) {
        const int x0 = 72 + static_cast<int>(i) * (kShapeSize + 8), y0 = strip + 4;
        const auto shape = static_cast<UiShape>(i);
        for (int ty = 0; ty < kShapeSize; ++ty)
            for (int tx = 0; tx < kShapeSize; ++tx) {
                int inside = 0;
                for (int sy = 0; sy < kSamples; ++sy)
                    for (int sx = 0; sx < kSamples; ++sx) {
                        const float u = (static_cast<float>(tx) + (static_cast<float>(sx) + 0.5f) / kSamples) / kShapeSize;
                        const float v = (static_cast<float>(ty) + (static_cast<float>(sy) + 0.5f) / kSamples) / kShapeSize;
                        inside += InsideShape(shape, u * 2 - 1, 1 - v * 2);
                    }
                pixels_[static_cast<size_t>(y0 + ty) * kWidth + static_cast<size_t>(x0 + tx)] =
                    static_cast<uint8_t>(inside * 255 / (kSamples * kSamples));
            }
        shapes_[i].uvMin = Vec2(static_cast<float>(x0) / kWidth, static_cast<float>(y0 + kShapeSize) / kHeight);
        shapes_[i].uvMax = Vec2(static_cast<float>(x0 + kShapeSize) / kWidth, static_cast<float>(y0) / kHeight);
    }
}

bool FontAtlas::Build(std::span<const unsigned char> ttf) {
    pixels_.assign(static_cast<size_t>(kWidth) * kHeight, 0);
    present_.fill(false);
    glyphs_.fill(GlyphInfo{});
    hasFont_ = false;
    BuildFallbacks();
    BuildShapes();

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
