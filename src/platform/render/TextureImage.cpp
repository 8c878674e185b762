#include "platform/render/TextureImage.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace sb {

namespace {

float Clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

// Coverage of a shape given its signed distance in pixels (negative inside), with a one-pixel
// soft edge so the shapes stay smooth when the texture is scaled.
float Cover(float signedDistancePx) { return Clamp01(0.5f - signedDistancePx); }

// White with the alpha of `alpha(u, v)` at pixel centres, u and v in [0, 1].
void Fill(TextureImage& out, int w, int h, const std::function<float(float, float)>& alpha) {
    out.width = w;
    out.height = h;
    out.rgba.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 255);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(w);
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(h);
            out.rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4 + 3] =
                static_cast<uint8_t>(std::lround(255 * Clamp01(alpha(u, v))));
        }
    }
}

// Signed distance (in uv units) from a point to the inside of a convex polygon listed clockwise or
// anticlockwise; only the sign and the size near the edge matter here.
float PolygonDistance(float u, float v, std::initializer_list<std::pair<float, float>> pts) {
    float inside = -1e9f;
    bool positive = true;
    float area = 0;
    const auto* p = pts.begin();
    const size_t n = pts.size();
    for (size_t i = 0; i < n; ++i) {
        const auto [x0, y0] = p[i];
        const auto [x1, y1] = p[(i + 1) % n];
        area += x0 * y1 - x1 * y0;
    }
    positive = area > 0;
    for (size_t i = 0; i < n; ++i) {
        const auto [x0, y0] = p[i];
        const auto [x1, y1] = p[(i + 1) % n];
        float nx = y1 - y0, ny = x0 - x1; // right-hand normal of the edge
        if (!positive) nx = -nx, ny = -ny;
        const float len = std::sqrt(nx * nx + ny * ny);
        inside = std::max(inside, ((u - x0) * nx + (v - y0) * ny) / len);
    }
    return inside;
}

} // namespace

uint8_t TextureImage::AlphaAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4 + 3];
}

bool TextureImage::Generate(std::string_view name, TextureImage& out) {
    if (name == "White") {
        Fill(out, 4, 4, [](float, float) { return 1.0f; });
    } else if (name == "Arrow") {
        // Shaft along the middle, head in the top third; transparent margins so bilinear
        // filtering never smears the edge of the next tile in.
        constexpr int kSize = 64;
        Fill(out, kSize, kSize, [](float u, float v) {
            const float shaft = PolygonDistance(u, v, {{0.42f, 0.06f}, {0.58f, 0.06f}, {0.58f, 0.64f}, {0.42f, 0.64f}});
            const float head = PolygonDistance(u, v, {{0.18f, 0.6f}, {0.82f, 0.6f}, {0.5f, 0.94f}});
            return Cover(std::min(shaft, head) * kSize);
        });
    } else if (name == "DashedTrail") {
        // One dash over the first half of u, soft across v; lines tile it along their length.
        constexpr int kW = 64, kH = 16;
        Fill(out, kW, kH, [](float u, float v) {
            const float along = std::fabs(u - 0.25f) - 0.22f;
            const float across = std::fabs(v - 0.5f) - 0.32f;
            return Cover(std::max(along * kW, across * kH));
        });
    } else if (name == "SoftParticle") {
        Fill(out, 64, 64, [](float u, float v) {
            const float r = 2 * std::hypot(u - 0.5f, v - 0.5f);
            const float t = Clamp01(1 - r);
            return t * t * (3 - 2 * t);
        });
    } else if (name == "IndicatorArrow") {
        constexpr int kSize = 64;
        Fill(out, kSize, kSize, [](float u, float v) {
            const float left = PolygonDistance(u, v, {{0.1f, 0.3f}, {0.5f, 0.7f}, {0.5f, 0.9f}, {0.1f, 0.5f}});
            const float right = PolygonDistance(u, v, {{0.5f, 0.7f}, {0.9f, 0.3f}, {0.9f, 0.5f}, {0.5f, 0.9f}});
            return Cover(std::min(left, right) * kSize);
        });
    } else {
        return false;
    }
    return true;
}

} // namespace sb
