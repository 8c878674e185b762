#include "platform/render/PrimitiveMesh.h"

#include "platform/render/FigureMeshes.h"

#include <algorithm>
#include <cmath>

namespace sb {

namespace {

constexpr int kSegments = 24; // around the y axis: round enough on a phone screen
constexpr int kRings = 12;    // pole to pole for the sphere; per hemisphere half that for the capsule

uint16_t Add(MeshData& m, Vec3 p, Vec3 n, Vec2 uv) {
    m.vertices.push_back({p, glm::normalize(n), uv});
    return static_cast<uint16_t>(m.vertices.size() - 1);
}

// Adds triangle (a, b, c) turned so that it winds clockwise seen from the side `outward` points to.
void Triangle(MeshData& m, uint16_t a, uint16_t b, uint16_t c, Vec3 outward) {
    const Vec3 pa = m.vertices[a].position, pb = m.vertices[b].position, pc = m.vertices[c].position;
    if (glm::dot(glm::cross(pb - pa, pc - pa), outward) < 0) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
}

// A quad a-b-c-d around its edge; the outward side decides the winding.
void Quad(MeshData& m, uint16_t a, uint16_t b, uint16_t c, uint16_t d, Vec3 outward) {
    Triangle(m, a, b, c, outward);
    Triangle(m, a, c, d, outward);
}

void BuildBox(MeshData& m) {
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {-1.0f, 1.0f}) {
            const Vec3 n = axes[axis] * sign;
            const Vec3 u = axes[(axis + 1) % 3] * 0.5f;
            const Vec3 v = axes[(axis + 2) % 3] * 0.5f;
            const Vec3 c = n * 0.5f;
            const uint16_t a = Add(m, c - u - v, n, {0, 0});
            const uint16_t b = Add(m, c + u - v, n, {1, 0});
            const uint16_t cc = Add(m, c + u + v, n, {1, 1});
            const uint16_t d = Add(m, c - u + v, n, {0, 1});
            Quad(m, a, b, cc, d, n);
        }
    }
}

// A surface of revolution about y from a profile of (radius, y, normal) rings; caps are added by
// the callers that need them.
struct ProfilePoint {
    float radius;
    float y;
    Vec2 normal; // (outward in the radial direction, up)
};

void Revolve(MeshData& m, const std::vector<ProfilePoint>& profile) {
    const uint16_t base = static_cast<uint16_t>(m.vertices.size());
    const int rings = static_cast<int>(profile.size());
    for (int r = 0; r < rings; ++r) {
        const ProfilePoint& p = profile[static_cast<size_t>(r)];
        for (int s = 0; s <= kSegments; ++s) {
            const float a = 2 * math::kPi * static_cast<float>(s) / kSegments;
            const Vec3 radial(std::sin(a), 0, std::cos(a));
            const Vec3 n = radial * p.normal.x + Vec3(0, p.normal.y, 0);
            Add(m, radial * p.radius + Vec3(0, p.y, 0), n,
                {static_cast<float>(s) / kSegments, static_cast<float>(r) / static_cast<float>(rings - 1)});
        }
    }
    const int stride = kSegments + 1;
    for (int r = 0; r + 1 < rings; ++r) {
        for (int s = 0; s < kSegments; ++s) {
            const auto at = [&](int rr, int ss) { return static_cast<uint16_t>(base + rr * stride + ss); };
            const uint16_t a = at(r, s), b = at(r, s + 1), c = at(r + 1, s + 1), d = at(r + 1, s);
            // Outward is the average of the four normals; a ring of radius 0 (a pole) makes one
            // of the two triangles degenerate, which is dropped.
            const Vec3 out = m.vertices[a].normal + m.vertices[b].normal + m.vertices[c].normal + m.vertices[d].normal;
            const bool bottomPole = profile[static_cast<size_t>(r)].radius < 1e-6f;
            const bool topPole = profile[static_cast<size_t>(r + 1)].radius < 1e-6f;
            if (!bottomPole) Triangle(m, a, b, c, out);
            if (!topPole) Triangle(m, a, c, d, out);
        }
    }
}

void Disc(MeshData& m, float radius, float y, float up) {
    const Vec3 n(0, up, 0);
    const uint16_t centre = Add(m, {0, y, 0}, n, {0.5f, 0.5f});
    const uint16_t first = static_cast<uint16_t>(m.vertices.size());
    for (int s = 0; s <= kSegments; ++s) {
        const float a = 2 * math::kPi * static_cast<float>(s) / kSegments;
        Add(m, {std::sin(a) * radius, y, std::cos(a) * radius}, n, {0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)});
    }
    for (int s = 0; s < kSegments; ++s)
        Triangle(m, centre, static_cast<uint16_t>(first + s), static_cast<uint16_t>(first + s + 1), n);
}

// A ball of `radius` split at the equator and pulled `halfHeight` apart (0 gives the sphere).
std::vector<ProfilePoint> Rounded(float radius, float halfHeight) {
    std::vector<ProfilePoint> profile;
    const int half = halfHeight > 0 ? kRings / 2 : kRings;
    const auto arc = [&](int from, int to, int steps, float shift) {
        for (int i = from; i <= to; ++i) {
            const float phi = -math::kPi / 2 + math::kPi * static_cast<float>(i) / static_cast<float>(steps);
            const float c = std::cos(phi), s = std::sin(phi);
            profile.push_back({radius * std::max(c, 0.0f), radius * s + shift, {c, s}});
        }
    };
    if (halfHeight <= 0) {
        arc(0, half, half, 0);
    } else {
        arc(0, half / 2, half, -halfHeight);
        arc(half / 2, half, half, halfHeight);
    }
    profile.front().radius = 0;
    profile.back().radius = 0;
    return profile;
}

} // namespace

MeshData BuildPrimitive(PrimitiveType type) {
    MeshData m;
    switch (type) {
    case PrimitiveType::Box: BuildBox(m); break;
    case PrimitiveType::Sphere: Revolve(m, Rounded(0.5f, 0)); break;
    case PrimitiveType::Capsule: Revolve(m, Rounded(0.5f, 0.5f)); break;
    case PrimitiveType::Cylinder:
        Revolve(m, {{0.5f, -1, {1, 0}}, {0.5f, 1, {1, 0}}});
        Disc(m, 0.5f, 1, 1);
        Disc(m, 0.5f, -1, -1);
        break;
    case PrimitiveType::Plane: {
        const Vec3 n(0, 1, 0);
        const uint16_t a = Add(m, {-5, 0, -5}, n, {0, 0});
        const uint16_t b = Add(m, {5, 0, -5}, n, {1, 0});
        const uint16_t c = Add(m, {5, 0, 5}, n, {1, 1});
        const uint16_t d = Add(m, {-5, 0, 5}, n, {0, 1});
        Quad(m, a, b, c, d, n);
        break;
    }
    case PrimitiveType::Cone: {
        // Slanted side: radius 0.5 over height 1, so the normal leans up by atan(0.5).
        const Vec2 n = glm::normalize(Vec2(1, 0.5f));
        Revolve(m, {{0.5f, -0.5f, n}, {0, 0.5f, n}});
        Disc(m, 0.5f, -0.5f, -1);
        break;
    }
    case PrimitiveType::TaperedBox: BuildTaperedBox(m); break;
    case PrimitiveType::Blade: BuildBlade(m); break;
    }
    for (const MeshVertex& v : m.vertices) m.boundingRadius = std::max(m.boundingRadius, glm::length(v.position));
    return m;
}

} // namespace sb
