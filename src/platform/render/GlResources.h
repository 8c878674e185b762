#pragma once
#include "platform/render/FrameLists.h"
#include "platform/render/GlShader.h"
#include "platform/render/PrimitiveMesh.h"

#include <array>
#include <string>
#include <string_view>

namespace sb {

// One primitive on the GPU: its vertices and indices, and an instance buffer whose attribute
// layout (MeshInstance) is fixed in the vertex array.
struct GpuMesh {
    unsigned vao = 0, vertices = 0, indices = 0, instances = 0;
    int indexCount = 0;
};

struct MeshProgram {
    GlShader shader;
    int viewProjection = -1, lightViewProjection = -1, lightDirection = -1, lightColor = -1, ambient = -1,
        cameraPosition = -1, cameraForward = -1, orthographic = -1, shadows = -1, shadowTexel = -1, shadowMap = -1,
        groundTint = -1, rim = -1, rimPower = -1, outputScale = -1;
};
struct ShadowProgram {
    GlShader shader;
    int lightViewProjection = -1;
};
// Sprites and lines: one vertex buffer of SpriteVertex, refilled each frame.
struct SpriteProgram {
    GlShader shader;
    int viewProjection = -1, texture = -1, maskInverse = -1, maskCount = -1, outputScale = -1;
    unsigned vao = 0, buffer = 0;
};
// Particles: a shared unit quad and a buffer of ParticleInstance, refilled each frame.
struct ParticleProgram {
    GlShader shader;
    int viewProjection = -1, cameraRight = -1, cameraUp = -1, texture = -1, outputScale = -1;
    unsigned vao = 0, quad = 0, buffer = 0;
};
// The depth map the light sees; framebuffer 0 when the driver could not complete it.
struct ShadowMap {
    static constexpr int kSize = 2048;
    unsigned framebuffer = 0, depth = 0;
};

// The world renderer's GL objects: programs, primitive meshes, the generated textures and the
// shadow map. They are made at the first frame that finds a current context. Without one nothing
// is made (and that is said once); if the context changes or is lost, Forget (or a new context
// noticed by the next Ensure) has everything made again.
class GlResources {
public:
    GlResources();
    ~GlResources();
    GlResources(const GlResources&) = delete;
    GlResources& operator=(const GlResources&) = delete;

    // True when the objects exist in the current context (made now if need be); false without a
    // context or after a build failure (Error() says why, logged once).
    bool Ensure();
    // The context went away and its objects died with it: forget them without deleting them.
    void Forget();
    const std::string& Error() const { return error_; }

    // The CPU meshes stay: they are uploaded again after a lost context.
    std::array<float, kPrimitiveTypeCount> BoundingRadii() const;

    const GpuMesh& Mesh(int type) const { return meshes_[static_cast<size_t>(type)]; }
    // The GL name of a generated texture by slot / by name; 0 before the first frame with a
    // context, or for a name that is not generated.
    unsigned Texture(int slot) const { return textures_[static_cast<size_t>(slot)]; }
    unsigned GeneratedTexture(std::string_view name) const;
    const MeshProgram& MeshPass() const { return mesh_; }
    const ShadowProgram& ShadowPass() const { return shadow_; }
    const SpriteProgram& SpritePass() const { return sprite_; }
    const ParticleProgram& ParticlePass() const { return particle_; }
    const ShadowMap& Shadow() const { return shadowMap_; }

private:
    bool Build();
    bool BuildPrograms();
    void BuildMeshes();
    void BuildBatchBuffers();
    void BuildTextures();
    void BuildShadowMap();
    void Delete();

    std::array<MeshData, kPrimitiveTypeCount> meshData_;
    void* context_ = nullptr; // the SDL context the objects below belong to
    bool ready_ = false;
    bool warnedNoContext_ = false;
    std::string error_;
    std::array<GpuMesh, kPrimitiveTypeCount> meshes_{};
    std::array<unsigned, kRenderTextureCount> textures_{};
    MeshProgram mesh_;
    ShadowProgram shadow_;
    SpriteProgram sprite_;
    ParticleProgram particle_;
    ShadowMap shadowMap_;
};

} // namespace sb
