#pragma once
#include "platform/Ref.h"
#include "platform/particles/ParticleModules.h"
#include "platform/render/FrameLists.h"
#include "platform/render/RenderPass.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace sb {

class LineRenderer;
class ParticleSystem;

// The CPU half of a world frame: walks the render registry (cameras, the light, meshes, masks,
// lines, sprites) and the live particle systems into FrameLists, touching no GL, so what a frame
// draws can be tested and timed headless. Buffers are kept between frames: once warm a frame
// makes no heap allocation.
class FrameBuilder {
public:
    // Bounding radius of each primitive about its origin, for fitting the shadow map.
    explicit FrameBuilder(const std::array<float, kPrimitiveTypeCount>& boundingRadius);

    // Rebuilds the lists for a target of this size; fills the gathered counts (cameras, mesh
    // instances, particles) and zeroes the draw counts.
    void Build(const FrameTarget& target, RenderFrameCounts& counts);
    const FrameLists& Lists() const { return lists_; }

private:
    int GatherCameras(const FrameTarget& target);
    void GatherLight();
    int GatherMeshes();
    void FitShadow();
    int GatherParticles();
    void RefreshParticleSystems();
    void GatherMasks();
    void GatherSprites(CameraFrame& frame);
    void AddLine(const LineRenderer& line, const CameraFrame& frame);
    void AddQuad(const Vec3 corners[4], Color color, float mask, int texture);
    int TextureSlot(std::string_view name);

    FrameLists lists_;
    std::array<float, kPrimitiveTypeCount> boundingRadius_;
    std::vector<Vec3> linePoints_;
    std::vector<ParticleView> particleScratch_;
    std::vector<Ref<ParticleSystem>> particleSystems_;
    std::vector<std::string> warnedTextures_;
};

} // namespace sb
