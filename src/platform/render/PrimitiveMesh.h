#pragma once
#include "platform/Reflect.h"
#include "platform/math/Math.h"

#include <cstdint>
#include <vector>

namespace sb {

// The shapes a MeshRenderer can draw. Sizes follow the usual editor primitives so content reads
// the same: Box 1×1×1, Sphere of diameter 1, Capsule and Cylinder 2 tall and 1 wide along y,
// Plane 10×10 in xz facing +y, Cone 1 tall (base at y = -0.5, tip at +0.5) with a base 1 wide.
// TaperedBox and Blade are the faceted pieces of the characters (FigureMeshes.h), each within the
// unit box.
enum class PrimitiveType { Box, Sphere, Capsule, Cylinder, Plane, Cone, TaperedBox, Blade };
inline constexpr int kPrimitiveTypeCount = 8;

struct MeshVertex {
    Vec3 position{0};
    Vec3 normal{0, 1, 0};
    Vec2 uv{0};
};

// Triangles are wound clockwise as seen from outside, the convention of a left-handed world:
// cross(b - a, c - a) points out of the surface.
struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    float boundingRadius = 0; // about the origin, for shadow fitting
};

MeshData BuildPrimitive(PrimitiveType type);

} // namespace sb

SB_ENUM_NAMES(sb::PrimitiveType, {"Box", sb::PrimitiveType::Box}, {"Sphere", sb::PrimitiveType::Sphere},
              {"Capsule", sb::PrimitiveType::Capsule}, {"Cylinder", sb::PrimitiveType::Cylinder},
              {"Plane", sb::PrimitiveType::Plane}, {"Cone", sb::PrimitiveType::Cone},
              {"TaperedBox", sb::PrimitiveType::TaperedBox}, {"Blade", sb::PrimitiveType::Blade});
