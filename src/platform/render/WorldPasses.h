#pragma once
#include "platform/render/FrameLists.h"
#include "platform/render/RenderPass.h"

namespace sb {

class GlResources;

// The GL half of a world frame: uploads one frame's lists, renders the shadow map, then draws
// every camera in order (opaque primitives, then lines and sprites, then particles). Holds no
// state of its own; it lives for one frame. All renderers of one primitive are one instanced draw
// per pass, lines and sprites are drawn in runs that share a texture, and particles in one draw
// per blend mode and texture, so the count does not grow with the scene.
//
// State afterwards, which the overlay passes start from: no program or vertex array bound, depth
// test, culling and blending off, depth writes on, texture unit 0 active, the framebuffer that
// was bound before.
class WorldPasses {
public:
    WorldPasses(const FrameLists& lists, const GlResources& gl, RenderFrameCounts& counts)
        : lists_(lists), gl_(gl), counts_(counts) {}

    // Adds every draw to RenderStats::drawCalls and to the frame's counts.
    void Draw(const FrameTarget& target);

private:
    void Upload();
    void DrawShadowMap();
    void DrawCamera(const CameraFrame& frame);
    void DrawMeshes(const CameraFrame& frame);
    void DrawSprites(const CameraFrame& frame);
    void DrawParticles(const CameraFrame& frame);

    const FrameLists& lists_;
    const GlResources& gl_;
    RenderFrameCounts& counts_;
};

} // namespace sb
