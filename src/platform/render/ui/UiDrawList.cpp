/*
 * Stores quads as runs of four vertices, grouped into batches that share a texture. AddQuad drops
 * what cannot be seen and extends the last batch or opens a new one. The Quad getters read a quad
 * back from its four vertices, so they depend on the corner order AddQuad writes, and their index
 * must be below the quad count.
 */
#include "platform/render/ui/UiDrawList.h"

#include <algorithm>
#include <cmath>

namespace sb {

namespace {
uint8_t ToByte(float v) {
    if (!(v > 0)) return 0; // also NaN
    // Values above 1 are capped before scaling, so they cannot wrap around in the byte; 0.75
    // becomes 191.
    return static_cast<uint8_t>(std::lround(std::min(v, 1.0f) * 255.0f));
}
} // namespace

void UiDrawList::Clear() {
    vertices_.clear();
    batches_.clear();
}

void UiDrawList::AddQuad(unsigned texture, const Rect& rect, Vec2 uvMin, Vec2 uvMax, const Color& color, float turn) {
    const Vec2 lo = rect.min, hi = rect.Max();
    // Written as a negated test so that NaN sizes are rejected too.
    if (!(rect.size.x > 0 && rect.size.y > 0)) return;
    if (!std::isfinite(lo.x) || !std::isfinite(lo.y) || !std::isfinite(hi.x) || !std::isfinite(hi.y)) return;
    const uint8_t c[4] = {ToByte(color.x), ToByte(color.y), ToByte(color.z), ToByte(color.w)};
    // Tests the rounded byte, so an alpha too faint to register is dropped as well. All rejections
    // come before the batch step, so no empty batch is opened.
    if (c[3] == 0) return;

    // Only the last batch may grow, since joining an earlier one would change the paint order.
    // Textures A, A, B, A give batches of 2, 1 and 1 quads.
    if (batches_.empty() || batches_.back().texture != texture)
        batches_.push_back(UiBatch{texture, static_cast<uint32_t>(QuadCount()), 0});
    ++batches_.back().quadCount;
    const Vec2 centre = rect.Center();
    const float cs = std::cos(turn), sn = std::sin(turn);
    auto add = [&](Vec2 p, Vec2 uv) {
        // A positive turn is counterclockwise with y up. Unturned quads skip the arithmetic and
        // keep their exact corners.
        if (turn != 0) {
            const Vec2 d = p - centre;
            p = centre + Vec2(d.x * cs - d.y * sn, d.x * sn + d.y * cs);
        }
        vertices_.push_back(UiVertex{p, uv, {c[0], c[1], c[2], c[3]}});
    };
    // The corners run counterclockwise from the lower left, and QuadUp relies on the first and
    // last forming the left edge.
    add(lo, uvMin);
    add({hi.x, lo.y}, {uvMax.x, uvMin.y});
    add(hi, uvMax);
    add({lo.x, hi.y}, {uvMin.x, uvMax.y});
}

Color UiDrawList::QuadColor(size_t i) const {
    const uint8_t* c = vertices_[i * 4].color;
    // Returns the stored bytes, so an alpha of 0.75 reads back as 191 / 255, about 0.749.
    return Color(c[0], c[1], c[2], c[3]) / 255.0f;
}

Vec2 UiDrawList::QuadUp(size_t i) const {
    const Vec2 up = vertices_[i * 4 + 3].position - vertices_[i * 4].position;
    // Normalising a zero vector would divide by zero, so a left edge lost to rounding counts as
    // upright. A quad turned by 90 degrees gives about (-1, 0).
    return glm::length(up) > 0 ? glm::normalize(up) : Vec2(0, 1);
}

// The box around the quad's corners (the quad itself when it is not turned).
Rect UiDrawList::QuadRect(size_t i) const {
    // A 10 by 10 quad turned by 45 degrees yields a box about 14.1 on each side.
    Vec2 lo = vertices_[i * 4].position, hi = lo;
    for (size_t k = 1; k < 4; ++k) {
        lo = glm::min(lo, vertices_[i * 4 + k].position);
        hi = glm::max(hi, vertices_[i * 4 + k].position);
    }
    return Rect{lo, hi - lo};
}

} // namespace sb
