#pragma once
#include "platform/DataAsset.h"
#include "platform/math/Math.h"

namespace sb {

// The look the renderer gives every scene, on top of what the scene's light and materials say:
// the lighting model's shared terms and the post pass (antialiasing, bloom, vignette, grade).
// Without this asset (tests, tools) the lighting stays as the scene's light alone and there is
// no post pass.
class RenderSettings final : public DataAsset {
public:
    // Hemisphere ambient: the light's ambient colour comes from the sky above; faces turned to the
    // ground get it times this, so undersides read darker and warmer than tops.
    Color groundAmbient{0.55f, 0.5f, 0.45f, 1};
    // Rim light: a thin bright edge where a surface turns away from the eye, so characters stand
    // off the floor at phone size. Colour × strength, and how tight the edge is.
    Color rimColor{1, 1, 1, 1};
    float rimStrength = 0.35f;
    float rimPower = 3;

    // Antialiasing: multisampling with this many samples where the driver offers it, else FXAA in
    // the post pass. The browser build takes its own count: resolving a multisampled target is a
    // full extra copy there, and FXAA costs a phone's browser less.
    int msaaSamples = 4;
    int browserMsaaSamples = 0;
    int Samples() const;
    // The world's target as a fraction of the window's pixels, upscaled by the composite (the UI
    // stays sharp: it is drawn after, at full size). Phones' browsers draw at three device pixels
    // a point; the world does not need them all.
    float renderScale = 1;
    float browserRenderScale = 0.6f;
    float Scale() const;

    // Bloom: what is brighter than the threshold (1 = the brightest a lit surface gets; only
    // emissive materials and stacked additive light go past it) glows, spread over a quarter-size
    // blur, added back at this intensity.
    float bloomThreshold = 1;
    float bloomKnee = 0.5f;      // soft start below the threshold, so a glow does not switch on
    float bloomIntensity = 0.9f;
    float bloomRadius = 1.5f;    // blur step in quarter-size texels

    // Vignette: the corners darken by this much, starting at this fraction of the way out.
    float vignetteStrength = 0.22f;
    float vignetteStart = 0.45f;

    // The grade of every frame: a little more colour and contrast than the raw lighting.
    float saturation = 1.08f;
    float contrast = 1.04f;

    // Slow motion: from a time scale of 1 down to fullSlowTimeScale the world cools and
    // desaturates towards these values, following the eased scale; the grade itself moves at
    // most a whole change per gradeEaseSeconds of real time, so a scale that jumps (a restart
    // mid-slow-motion) still fades.
    float fullSlowTimeScale = 0.1f;
    float slowSaturation = 0.6f;
    Color slowTint{0.88f, 0.95f, 1.08f, 1};
    float slowBrightness = 0.95f;
    float gradeEaseSeconds = 0.2f;

    void Reflect(Fields& f) override;
};

} // namespace sb
