#pragma once
#include "platform/EngineSystem.h"
#include "platform/Ref.h"
#include "platform/math/Math.h"
#include "platform/particles/ParticleModules.h"
#include "platform/render/GlShader.h"
#include "platform/render/ParticleRenderer.h"
#include "platform/render/PrimitiveMesh.h"
#include "platform/render/RenderPass.h"
#include "platform/render/Renderer.h"
#include "platform/render/TextureImage.h"

#include <glm/mat4x4.hpp>

#include <array>
#include <string>
#include <vector>

namespace sb {

class Camera;
class ParticleSystem;

// The world renderer (frame step 10). Each frame it resets RenderStats::drawCalls, renders the
// shadow map once, draws every active Camera in order of depth (opaque primitives, then lines
// and sprites, then particles), then the overlay passes in the order they were added.
//
// All renderers of one primitive are one instanced draw per pass, lines and sprites are drawn in
// runs that share a texture, and particles in one draw per blend mode and texture, so the count
// does not grow with the scene. Buffers are kept between frames: once warm a frame makes no heap
// allocation.
//
// GL objects are made at the first frame that finds a current context. Without one the renderer
// draws nothing (and says so once); if the context changes or is lost, ForgetGpuResources (or a
// new context noticed at the next frame) rebuilds everything.
class GlRenderer final : public Renderer {
public:
    GlRenderer();
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Drawable size in pixels; the window calls it whenever that changes. A zero size (a
    // minimised window) draws nothing.
    void SetTarget(int width, int height) override;
    FrameTarget Target() const override { return target_; }

    // Not owned; must outlive the renderer or be removed first.
    void AddOverlayPass(IRenderPass* pass) override;
    void RemoveOverlayPass(IRenderPass* pass) override;

    void Render() override;

    // The context went away (the app was sent to the background on a phone, a driver reset): its
    // objects died with it, so they are forgotten without being deleted and made again at the
    // next frame.
    void ForgetGpuResources();
    // Set when the GPU side could not be built (a shader did not compile); nothing is drawn.
    const std::string& Error() const { return error_; }

    struct FrameCounts {
        int shadowDraws = 0;
        int meshDraws = 0;
        int spriteDraws = 0; // lines and sprites
        int particleDraws = 0;
        int meshInstances = 0;
        int particles = 0;
        int cameras = 0;
    };
    const FrameCounts& LastFrame() const { return counts_; }
    int LastFrameDrawCalls() const override { return lastFrameDrawCalls_; }
    // The GL name of a code-generated texture ("Arrow", "IndicatorArrow", ...), once made at the
    // first frame with a context; 0 for an unknown name or before then.
    unsigned GeneratedTexture(std::string_view name) const;

    // The CPU half of a frame: gathers cameras, instances, sprite and line vertices and particles
    // into the kept buffers, touching no GL. Render() calls it; benchmarks time it alone.
    void BuildFrame();

private:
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
    struct SpriteRun {
        int texture;
        int first;
        int count;
    };
    struct CameraFrame {
        const Camera* camera;
        glm::mat4 viewProjection;
        Vec3 position, forward, right, up;
        bool orthographic;
        int runFirst, runCount;
    };
    struct ParticleInstance {
        glm::vec4 centreSize;
        glm::vec4 color;
    };
    struct GpuMesh {
        unsigned vao = 0, vertices = 0, indices = 0, instances = 0;
        int indexCount = 0;
    };
    static constexpr int kTextureCount = static_cast<int>(std::size(TextureImage::kNames));
    static constexpr int kParticleGroups = 2 * kTextureCount;
    static constexpr int kShadowMapSize = 2048;

    bool EnsureGpu();
    bool BuildGpu();
    void DeleteGpu();
    int TextureSlot(std::string_view name);
    void GatherMeshes();
    void FitShadow();
    void GatherParticles();
    void RefreshParticleSystems();
    void GatherSprites(CameraFrame& frame);
    void AddLine(const class LineRenderer& line, const CameraFrame& frame);
    void AddQuad(const Vec3 corners[4], Color color, float mask, int texture);
    void Submit();
    void DrawShadowMap();
    void DrawCamera(const CameraFrame& frame, int drawFramebuffer);

    // --- what a frame draws (CPU) ------------------------------------------------------------
    FrameTarget target_;
    std::vector<IRenderPass*> overlays_;
    std::array<float, kPrimitiveTypeCount> boundingRadius_{};
    std::array<std::vector<MeshInstance>, kPrimitiveTypeCount> instances_;
    std::array<int, kPrimitiveTypeCount> casterCount_{};
    std::vector<CameraFrame> cameras_;
    std::vector<SpriteVertex> spriteVertices_;
    std::vector<SpriteRun> spriteRuns_;
    std::vector<Vec3> linePoints_;
    std::array<std::vector<ParticleInstance>, kParticleGroups> particleGroups_;
    std::vector<ParticleView> particleScratch_;
    std::vector<Ref<ParticleSystem>> particleSystems_;
    std::vector<ParticleSystem*> systemScratch_;
    glm::mat4 maskInverse_[4];
    int maskCount_ = 0;
    bool hasLight_ = false;
    Vec3 lightDirection_{0, -1, 0};
    Vec3 lightColor_{0};
    Vec3 ambient_{1};
    bool shadows_ = false;
    glm::mat4 lightViewProjection_{1};
    std::vector<std::string> warnedTextures_;
    FrameCounts counts_;
    int lastFrameDrawCalls_ = 0;

    // --- GL side -----------------------------------------------------------------------------
    void* context_ = nullptr; // the SDL context the objects below belong to
    bool gpuReady_ = false;
    bool warnedNoContext_ = false;
    std::string error_;
    std::array<MeshData, kPrimitiveTypeCount> meshData_;
    std::array<GpuMesh, kPrimitiveTypeCount> gpuMeshes_{};
    GlShader meshShader_, shadowShader_, spriteShader_, particleShader_;
    struct {
        int viewProjection, lightViewProjection, lightDirection, lightColor, ambient, cameraPosition,
            cameraForward, orthographic, shadows, shadowTexel, shadowMap;
    } meshU_{};
    int shadowViewProjection_ = -1;
    struct {
        int viewProjection, texture, maskInverse, maskCount;
    } spriteU_{};
    struct {
        int viewProjection, cameraRight, cameraUp, texture;
    } particleU_{};
    std::array<unsigned, kTextureCount> textures_{};
    unsigned shadowFramebuffer_ = 0, shadowDepth_ = 0;
    unsigned spriteVao_ = 0, spriteBuffer_ = 0;
    unsigned particleVao_ = 0, particleQuad_ = 0, particleBuffer_ = 0;
};

} // namespace sb
