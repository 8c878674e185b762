#pragma once
#include "platform/render/FrameLists.h"
#include "platform/render/RenderPass.h"

namespace sb {

class GlResources;

// What the renderer's settings add to every scene's lighting, and the headroom of the target the
// world draws into. The defaults are the plain look: flat ambient, a faint rim, full range.
struct WorldLook {
    Vec3 groundTint{1};     // hemisphere ambient: the light's ambient × this on faces turned down
    Vec3 rim{0.25f};        // rim light colour × strength
    float rimPower = 3;
    float outputScale = 1;  // colours are written × this (a target without room above 1 takes 0.5)
};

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
    WorldPasses(const FrameLists& lists, const GlResources& gl, RenderFrameCounts& counts, const WorldLook& look = {})
        : lists_(lists), gl_(gl), counts_(counts), look_(look) {}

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
    const WorldLook& look_;
};

} // namespace sb
