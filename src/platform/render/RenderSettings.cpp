/*
 * Hands the renderer's tunable values to the reflection system, checks their ranges, and picks the
 * sample count and render scale for the platform. Reflect passes over all the fields first and
 * runs the checks afterwards, so they test the values as they stand once f has handled them.
 * Samples and Scale choose between the browser and native fields when the code is compiled, so one
 * asset carries both sets.
 */
#include "platform/render/RenderSettings.h"

#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"

#include <cmath>

namespace sb {

namespace {
bool Finite(const Color& c) { return std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z); }
// Both ends are allowed, and alpha is not looked at: (0.88, 0.95, 1.08) passes with hi = 2
// whatever its fourth part holds.
bool ColourIn(const Color& c, float hi) {
    return Finite(c) && c.x >= 0 && c.y >= 0 && c.z >= 0 && c.x <= hi && c.y <= hi && c.z <= hi;
}
} // namespace

void RenderSettings::Reflect(Fields& f) {
    f("groundAmbient", groundAmbient);
    f("rimColor", rimColor);
    f("rimStrength", rimStrength);
    f("rimPower", rimPower);
    f("msaaSamples", msaaSamples);
    f("browserMsaaSamples", browserMsaaSamples);
    f("renderScale", renderScale);
    f("browserRenderScale", browserRenderScale);
    f("bloomThreshold", bloomThreshold);
    f("bloomKnee", bloomKnee);
    f("bloomIntensity", bloomIntensity);
    f("bloomRadius", bloomRadius);
    f("vignetteStrength", vignetteStrength);
    f("vignetteStart", vignetteStart);
    f("saturation", saturation);
    f("contrast", contrast);
    f("fullSlowTimeScale", fullSlowTimeScale);
    f("slowSaturation", slowSaturation);
    f("slowTint", slowTint);
    f("slowBrightness", slowBrightness);
    f("gradeEaseSeconds", gradeEaseSeconds);
    // A NaN fails both comparisons, so the float checks need no separate finite test.
    const auto in = [](float v, float lo, float hi) { return v >= lo && v <= hi; };
    f.Require(ColourIn(groundAmbient, 2), "groundAmbient", "must be a colour with parts from 0 to 2");
    f.Require(ColourIn(rimColor, 2), "rimColor", "must be a colour with parts from 0 to 2");
    f.Require(in(rimStrength, 0, 2), "rimStrength", "must be from 0 to 2");
    f.Require(in(rimPower, 0.5f, 16), "rimPower", "must be from 0.5 to 16");
    f.Require(msaaSamples >= 0 && msaaSamples <= 16, "msaaSamples", "must be from 0 to 16");
    f.Require(in(renderScale, 0.25f, 1), "renderScale", "must be from 0.25 to 1");
    f.Require(in(browserRenderScale, 0.25f, 1), "browserRenderScale", "must be from 0.25 to 1");
    f.Require(browserMsaaSamples >= 0 && browserMsaaSamples <= 16, "browserMsaaSamples", "must be from 0 to 16");
    f.Require(in(bloomThreshold, 0.1f, 8), "bloomThreshold", "must be from 0.1 to 8");
    // A knee of 0 is allowed: kPostBright adds 1e-4 to its divisor of 4 × knee, so the soft part
    // stays finite.
    f.Require(in(bloomKnee, 0, 4), "bloomKnee", "must be from 0 to 4");
    f.Require(in(bloomIntensity, 0, 4), "bloomIntensity", "must be from 0 to 4");
    f.Require(in(bloomRadius, 0, 8), "bloomRadius", "must be from 0 to 8");
    f.Require(in(vignetteStrength, 0, 1), "vignetteStrength", "must be from 0 to 1");
    f.Require(in(vignetteStart, 0, 1), "vignetteStart", "must be from 0 to 1");
    f.Require(in(saturation, 0, 2), "saturation", "must be from 0 to 2");
    f.Require(in(contrast, 0.5f, 2), "contrast", "must be from 0.5 to 2");
    // The upper end is left out here: slow motion runs from a scale of 1 down to this one, and at
    // 1 that span would have no width.
    f.Require(fullSlowTimeScale >= 0 && fullSlowTimeScale < 1, "fullSlowTimeScale", "must be from 0 to below 1");
    f.Require(in(slowSaturation, 0, 2), "slowSaturation", "must be from 0 to 2");
    f.Require(ColourIn(slowTint, 2), "slowTint", "must be a colour with parts from 0 to 2");
    f.Require(in(slowBrightness, 0.2f, 2), "slowBrightness", "must be from 0.2 to 2");
    f.Require(in(gradeEaseSeconds, 0, 5), "gradeEaseSeconds", "must be from 0 to 5 seconds");
}

int RenderSettings::Samples() const {
#ifdef __EMSCRIPTEN__
    return browserMsaaSamples;
#else
    return msaaSamples;
#endif
}

// With the defaults, a window 1000 pixels wide gives a world target of about 600 in the browser
// and 1000 elsewhere.
float RenderSettings::Scale() const {
#ifdef __EMSCRIPTEN__
    return browserRenderScale;
#else
    return renderScale;
#endif
}

SB_REGISTER_DATA_ASSET(RenderSettings);

} // namespace sb
