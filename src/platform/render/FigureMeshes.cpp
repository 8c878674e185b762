#include "platform/render/FigureMeshes.h"

#include <array>
#include <cmath>

namespace sb {

namespace {

// A flat polygon, fanned from its first corner; `outward` says which side is outside, so the
// corners may be listed either way round. The normal is the face's own.
template <size_t N>
void Face(MeshData& m, const std::array<Vec3, N>& corners, Vec3 outward) {
    Vec3 n = glm::cross(corners[1] - corners[0], corners[2] - corners[0]);
    for (size_t i = 3; glm::length(n) < 1e-9f && i < N; ++i) n = glm::cross(corners[1] - corners[0], corners[i] - corners[0]);
    n = glm::normalize(n);
    const bool flip = glm::dot(n, outward) < 0;
    if (flip) n = -n;
    const uint16_t base = static_cast<uint16_t>(m.vertices.size());
    for (size_t i = 0; i < N; ++i) {
        const Vec3 p = corners[i];
        // Planar projection for the uv: these pieces draw in flat colours.
        m.vertices.push_back({p, n, {p.x + 0.5f, p.y + p.z + 0.5f}});
    }
    for (size_t i = 1; i + 1 < N; ++i) {
        uint16_t b = static_cast<uint16_t>(base + i), c = static_cast<uint16_t>(base + i + 1);
        // Clockwise seen from outside: cross(b - a, c - a) must point along the normal.
        if (flip) std::swap(b, c);
        m.indices.insert(m.indices.end(), {base, b, c});
    }
}

} // namespace

void BuildTaperedBox(MeshData& m) {
    constexpr float kChamfer = 0.2f; // of the full width, cut off each vertical edge
    // The octagon at full size, in order around y.
    const float a = 0.5f, b = 0.5f - kChamfer;
    const std::array<Vec2, 8> ring = {Vec2(a, -b), Vec2(a, b), Vec2(b, a), Vec2(-b, a), Vec2(-a, b), Vec2(-a, -b), Vec2(-b, -a), Vec2(b, -a)};
    const auto at = [&](int i, bool top) {
        const Vec2 p = ring[static_cast<size_t>(i % 8)] * (top ? 1.0f : kTaperedBoxBottom);
        return Vec3(p.x, top ? 0.5f : -0.5f, p.y);
    };
    for (int i = 0; i < 8; ++i) {
        const Vec2 mid = (ring[static_cast<size_t>(i)] + ring[static_cast<size_t>((i + 1) % 8)]) * 0.5f;
        Face<4>(m, {at(i, false), at(i + 1, false), at(i + 1, true), at(i, true)}, Vec3(mid.x, 0, mid.y));
    }
    std::array<Vec3, 8> top{}, bottom{};
    for (int i = 0; i < 8; ++i) {
        top[static_cast<size_t>(i)] = at(i, true);
        bottom[static_cast<size_t>(i)] = at(i, false);
    }
    Face<8>(m, top, Vec3(0, 1, 0));
    Face<8>(m, bottom, Vec3(0, -1, 0));
}

void BuildBlade(MeshData& m) {
    constexpr float kPointStart = 0.3f; // the point takes the last fifth of the length
    const Vec3 tip(0, 0, 0.5f);
    // The diamond at a given z: edge right, ridge up, edge left, ridge down.
    const auto section = [](float z) {
        return std::array<Vec3, 4>{Vec3(0.5f, 0, z), Vec3(0, 0.5f, z), Vec3(-0.5f, 0, z), Vec3(0, -0.5f, z)};
    };
    const std::array<Vec3, 4> base = section(-0.5f), shoulder = section(kPointStart);
    for (size_t i = 0; i < 4; ++i) {
        const size_t j = (i + 1) % 4;
        const Vec3 out = (base[i] + base[j]) * Vec3(1, 1, 0);
        Face<4>(m, {base[i], base[j], shoulder[j], shoulder[i]}, out);
        Face<3>(m, {shoulder[i], shoulder[j], tip}, out + Vec3(0, 0, 0.2f));
    }
    Face<4>(m, base, Vec3(0, 0, -1));
}

} // namespace sb
