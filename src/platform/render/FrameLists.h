#pragma once
#include "platform/math/Math.h"
#include "platform/render/PrimitiveMesh.h"
#include "platform/render/SpriteMask.h"
#include "platform/render/TextureImage.h"

#include <glm/mat4x4.hpp>

#include <array>
#include <iterator>
#include <vector>

namespace sb {

class Camera;

// Generated textures by slot (TextureImage::kNames order); particles keep one group per blend
// mode and texture, alpha groups first.
inline constexpr int kRenderTextureCount = static_cast<int>(std::size(TextureImage::kNames));
inline constexpr int kParticleGroupCount = 2 * kRenderTextureCount;

// The vertex layouts below are what the GPU buffers hold, byte for byte.
struct MeshInstance {
    glm::vec4 model[4];
    glm::vec4 color;
    glm::vec3 normal[3];
};
struct SpriteVertex {
    Vec3 position;
    Vec2 uv;
    Color color;
    float mask;
};
// Vertices [first, first + count) drawn with one texture slot.
struct SpriteRun {
    int texture;
    int first;
    int count;
};
struct ParticleInstance {
    glm::vec4 centreSize;
    glm::vec4 color;
};
// One camera as this frame sees it; its sprite runs are [runFirst, runFirst + runCount).
struct CameraFrame {
    const Camera* camera;
    glm::mat4 viewProjection;
    Vec3 position, forward, right, up;
    bool orthographic;
    int runFirst, runCount;
};

// What the last frame drew, for tests, benchmarks and the draw-call budget.
struct RenderFrameCounts {
    int shadowDraws = 0;
    int meshDraws = 0;
    int spriteDraws = 0; // lines and sprites
    int particleDraws = 0;
    int postDraws = 0;   // bloom, grade and vignette over the world
    int meshInstances = 0;
    int particles = 0;
    int cameras = 0;
};

// One frame's draw lists, built on the CPU by FrameBuilder and read by the GL passes. Every
// vector is cleared, never freed, between frames, so a warm frame allocates nothing.
struct FrameLists {
    std::array<std::vector<MeshInstance>, kPrimitiveTypeCount> instances;
    // Shadow casters come first in each primitive's list: the shadow pass draws this prefix.
    std::array<int, kPrimitiveTypeCount> casterCount{};
    std::vector<CameraFrame> cameras;
    std::vector<SpriteVertex> spriteVertices;
    std::vector<SpriteRun> spriteRuns;
    std::array<std::vector<ParticleInstance>, kParticleGroupCount> particleGroups;
    glm::mat4 maskInverse[SpriteMask::kMaxActiveMasks];
    int maskCount = 0;

    bool hasLight = false;
    Vec3 lightDirection{0, -1, 0};
    Vec3 lightColor{0};
    Vec3 ambient{1};
    bool shadows = false; // lightViewProjection frames the casters
    glm::mat4 lightViewProjection{1};
};

} // namespace sb
