#pragma once
#include "platform/render/FrameLists.h"
#include "platform/render/GlShader.h"
#include "platform/render/RenderPass.h"

#include <string>

namespace sb {

class RenderSettings;

// What the post pass needs of this frame beyond the settings.
struct PostFrame {
    float saturation = 1;
    Vec3 tint{1};
};

// The world drawn into a target of our own, then put on the window with bloom, a colour grade
// and a vignette. The target is multisampled where the driver gives the settings' samples for
// it (resolved with a blit) and antialiased with FXAA in the composite where it does not. It
// holds values over 1 (half floats) where the driver can draw into them; otherwise it is 8-bit
// and the world writes at half scale, so a glow keeps twice the range. Four draws: the bright
// parts at a quarter of the size, a blur on each axis, the composite.
//
// Objects are made at the first Begin with a context and remade when the target's size or the
// sample count changes; a lost context is forgotten as GlResources' is.
class PostPass {
public:
    PostPass() = default;
    ~PostPass();
    PostPass(const PostPass&) = delete;
    PostPass& operator=(const PostPass&) = delete;

    // Binds the world's target (cleared to nothing) when the pass can run at this size; false,
    // binding nothing, when it cannot (the frame then draws straight to the window).
    bool Begin(const FrameTarget& target, const RenderSettings& settings);
    // Composites into the framebuffer that was bound at Begin. Adds its draws to
    // RenderStats::drawCalls and counts.postDraws. GL state afterwards as WorldPasses leaves it.
    void End(const RenderSettings& settings, const PostFrame& frame, RenderFrameCounts& counts);

    // The world's colour scale for this target (1, or 0.5 on an 8-bit one).
    float OutputScale() const { return floatTarget_ ? 1.0f : 0.5f; }
    // The size the world is drawn at between Begin and End (the window's × the render scale).
    FrameTarget SceneSize() const { return size_; }
    int Samples() const { return samples_; }
    bool FloatTarget() const { return floatTarget_; }
    const std::string& Error() const { return error_; }

    void Forget();

private:
    struct Program {
        GlShader shader;
        int scene = -1, source = -1, bloom = -1, sourceTexel = -1, sceneTexel = -1, decode = -1, threshold = -1,
            step = -1, fxaa = -1, bloomIntensity = -1, saturation = -1, contrast = -1, tint = -1, vignette = -1,
            aspect = -1;
    };
    bool BuildPrograms();
    bool BuildTargets(const FrameTarget& target, int samples);
    bool TryTargets(const FrameTarget& target, int samples, bool floatColour);
    void DeleteTargets();
    void Delete();

    void* context_ = nullptr;
    std::string error_;
    bool programsReady_ = false;
    Program bright_, blur_, composite_;
    unsigned vao_ = 0;

    FrameTarget size_{};   // the scene's
    FrameTarget window_{}; // the target composited onto
    int wantedSamples_ = -1;
    int samples_ = 0;
    bool floatTarget_ = false;
    bool targetsFailed_ = false;
    // scene_: what the world draws into (multisampled renderbuffers, or the texture itself);
    // resolved_: the single-sample colour the composite reads; bloomA_/B_: quarter-size ping-pong.
    unsigned sceneFbo_ = 0, sceneColour_ = 0, sceneDepth_ = 0;
    unsigned resolvedFbo_ = 0, resolvedTexture_ = 0;
    unsigned bloomFbo_[2] = {0, 0}, bloomTexture_[2] = {0, 0};
    FrameTarget bloomSize_{};
    int previousFbo_ = 0;
};

} // namespace sb
