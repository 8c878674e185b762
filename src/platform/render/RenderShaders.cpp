/*
 * Holds the GLSL text of the renderer's programs and lists them through All. The shadow map has to
 * be drawn before kMesh samples it. The mesh, sprite and particle programs multiply their colour
 * by uOutputScale, and the post programs that read the scene undo that with uDecode, so the two
 * must stay reciprocal. After the world come kPostBright, kPostBlur along each axis, and
 * kPostComposite, which adds the blurred glow to the scene. The texts carry no #version line and
 * no default float precision, so whoever compiles them has to put those in front.
 */
#include "platform/render/RenderShaders.h"

namespace sb::shaders {

// Per-instance attributes (locations 3-10) feed the instanced primitives: the model matrix by
// columns, the colour, and the normal matrix by columns (computed on the CPU, once per instance,
// rather than inverting per vertex on a phone).
const ShaderSource kMesh{"mesh",
    R"(layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec4 aColor;
layout(location = 8) in vec3 aNormal0;
layout(location = 9) in vec3 aNormal1;
layout(location = 10) in vec3 aNormal2;
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
out vec3 vNormal;
out vec3 vWorld;
out vec4 vColor;
out vec4 vShadow;
void main() {
    vec4 world = mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = mat3(aNormal0, aNormal1, aNormal2) * aNormal;
    vColor = aColor;
    vShadow = uLightViewProjection * world;
    gl_Position = uViewProjection * world;
}
)",
    R"(in vec3 vNormal;
in vec3 vWorld;
in vec4 vColor;  // rgb the material, a its emissive strength
in vec4 vShadow;
uniform vec3 uLightDirection;  // the way the light travels
uniform vec3 uLightColor;      // colour × intensity
uniform vec3 uAmbient;         // from the sky, on faces turned up
uniform vec3 uGroundTint;      // ambient × this on faces turned down
uniform vec3 uRim;             // rim light colour × strength
uniform float uRimPower;
uniform float uOutputScale;    // headroom of the target (below 1 when it cannot hold values over 1)
uniform vec3 uCameraPosition;
uniform vec3 uCameraForward;
uniform float uOrthographic;
uniform float uShadows;        // 0 or 1
uniform vec2 uShadowTexel;
uniform highp sampler2DShadow uShadowMap;
out vec4 fragColor;

float Lit() {
    if (uShadows < 0.5) return 1.0;
    vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
    // Outside the map nothing casts; beyond its far plane everything in the map is in front.
    if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0) return 1.0;
    float ref = min(p.z, 1.0) - 0.0015;
    float sum = 0.0;
    sum += texture(uShadowMap, vec3(p.xy + vec2(-0.5, -0.5) * uShadowTexel, ref));
    sum += texture(uShadowMap, vec3(p.xy + vec2(0.5, -0.5) * uShadowTexel, ref));
    sum += texture(uShadowMap, vec3(p.xy + vec2(-0.5, 0.5) * uShadowTexel, ref));
    sum += texture(uShadowMap, vec3(p.xy + vec2(0.5, 0.5) * uShadowTexel, ref));
    return sum * 0.25;
}

void main() {
    vec3 n = normalize(vNormal);
    float facing = dot(n, -uLightDirection);
    // A little wrap keeps the side turned away from the sun from going flat, so shapes read on a
    // small screen; shadowed ground keeps the same ambient floor.
    float diffuse = clamp(facing * 0.85 + 0.15, 0.0, 1.0) * Lit();
    vec3 ambient = mix(uAmbient * uGroundTint, uAmbient, n.y * 0.5 + 0.5);
    vec3 toEye = uOrthographic > 0.5 ? -uCameraForward : normalize(uCameraPosition - vWorld);
    float rim = pow(1.0 - clamp(dot(n, toEye), 0.0, 1.0), uRimPower);
    vec3 colour = vColor.rgb * (ambient + uLightColor * diffuse) + rim * uRim * (uAmbient + uLightColor) * 0.5;
    // A lit surface never passes 1, so whatever does (and blooms) is emissive by construction.
    colour = min(colour, vec3(1.0)) + vColor.rgb * vColor.a;
    fragColor = vec4(colour * uOutputScale, 1.0);
}
)"};

// Draws the casters from the light's point of view; the depth this leaves is what kMesh compares
// against in Lit, and the white colour carries no information. The model matrix sits at the same
// locations as in kMesh, so the same vertex and instance layout fits both, with normals and colour
// unread here. Both programs must transform a position in the same way, or shadows shift away from
// their casters. kMesh maps the clip coordinates from -1..1 to 0..1 before the lookup, so a point
// at clip x = 0 reads the map at 0.5, and it subtracts 0.0015 from the depth to keep surfaces from
// shadowing themselves.
const ShaderSource kShadow{"shadow",
    R"(layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
uniform mat4 uLightViewProjection;
void main() {
    gl_Position = uLightViewProjection * mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0);
}
)",
    R"(out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)"};

// Positions arrive in world space, so there is no model matrix. The masks act as a union, and a
// point's height in mask space is ignored: (0.4, 7, -0.5) is inside. Mode 1 discards what is
// outside and mode 2 what is inside, so with no masks mode 1 draws nothing and mode 2 everything.
// aMask is interpolated, hence the tests at 0.5 and 1.5, and the corners of a triangle must share
// one value. At most four masks count, the size of uMaskInverse; a larger array needs the loop
// bound raised too. Alpha is not scaled by uOutputScale because it is coverage, not light.
const ShaderSource kSprite{"sprite",
    R"(layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aMask;  // 0 none, 1 visible inside masks, 2 visible outside
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
out vec3 vWorld;
out float vMask;
void main() {
    vUv = aUv;
    vColor = aColor;
    vWorld = aPosition;
    vMask = aMask;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)",
    R"(in vec2 vUv;
in vec4 vColor;
in vec3 vWorld;
in float vMask;
uniform sampler2D uTexture;
uniform mat4 uMaskInverse[4];  // world to mask space, where the mask is |x|, |z| <= 0.5
uniform int uMaskCount;
uniform float uOutputScale;
out vec4 fragColor;
void main() {
    if (vMask > 0.5) {
        bool inside = false;
        for (int i = 0; i < 4; ++i) {
            if (i >= uMaskCount) break;
            vec3 m = (uMaskInverse[i] * vec4(vWorld, 1.0)).xyz;
            if (abs(m.x) <= 0.5 && abs(m.z) <= 0.5) inside = true;
        }
        if (inside != (vMask < 1.5)) discard;
    }
    vec4 c = texture(uTexture, vUv) * vColor;
    if (c.a <= 0.002) discard;
    fragColor = vec4(c.rgb * uOutputScale, c.a);
}
)"};

// Builds a square that faces the camera from a centre and a size. The offset is applied in world
// space, so the size is the full edge length in world units provided uCameraRight and uCameraUp
// are perpendicular unit vectors: size 2 with corner (0.5, 0.5) moves 1 right and 1 up, and its
// texture coordinate becomes (1, 1). All corners of one particle must get the same aCentreSize, or
// the square is distorted. Locations 0 to 2 mean something else here than in kSprite, so the two
// need separate vertex layouts. Nearly transparent fragments are discarded, which also keeps them
// from writing depth.
const ShaderSource kParticle{"particle",
    R"(layout(location = 0) in vec2 aCorner;     // -0.5 .. 0.5
layout(location = 1) in vec4 aCentreSize;  // world centre, size
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;
out vec2 vUv;
out vec4 vColor;
void main() {
    vec3 world = aCentreSize.xyz + (uCameraRight * aCorner.x + uCameraUp * aCorner.y) * aCentreSize.w;
    vUv = aCorner + 0.5;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)",
    R"(in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform float uOutputScale;
out vec4 fragColor;
void main() {
    vec4 c = texture(uTexture, vUv) * vColor;
    if (c.a <= 0.002) discard;
    fragColor = vec4(c.rgb * uOutputScale, c.a);
}
)"};

// The post pass: one triangle over the whole target, its corners from gl_VertexID (no buffers).
namespace {
// Vertex IDs 0, 1 and 2 give p = (0, 0), (2, 0) and (0, 2), which become the clip corners (-1,
// -1), (3, -1) and (-1, 3). The triangle reaches past the target, and the part left after clipping
// has vUv running from 0 to 1 on both axes. The draw must therefore use three vertices starting at
// ID 0. The triangle winds counter-clockwise and lies at clip depth 0, so face culling and depth
// testing have to be set to let it through.
const char* const kFullScreenVertex = R"(out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";
} // namespace

// Bright parts at a quarter of the size: four bilinear taps cover the 4×4 texels under each
// output texel, then a soft threshold keeps what passes the brightest lit surface.
const ShaderSource kPostBright{"post bright", kFullScreenVertex,
    R"(in vec2 vUv;
uniform sampler2D uScene;
uniform vec2 uSourceTexel;
uniform float uDecode;     // 1 / the world's output scale
uniform vec3 uThreshold;   // threshold, threshold - knee, 4 × knee
out vec4 fragColor;
void main() {
    vec3 c = texture(uScene, vUv + uSourceTexel * vec2(-1.0, -1.0)).rgb;
    c += texture(uScene, vUv + uSourceTexel * vec2(1.0, -1.0)).rgb;
    c += texture(uScene, vUv + uSourceTexel * vec2(-1.0, 1.0)).rgb;
    c += texture(uScene, vUv + uSourceTexel * vec2(1.0, 1.0)).rgb;
    c *= 0.25 * uDecode;
    float bright = max(c.r, max(c.g, c.b));
    float knee = uThreshold.x - uThreshold.y;
    float soft = clamp(bright - uThreshold.y, 0.0, 2.0 * knee);
    soft = soft * soft / (uThreshold.z + 1e-4);
    float keep = max(soft, bright - uThreshold.x) / max(bright, 1e-4);
    fragColor = vec4(c * keep, 1.0);
}
)"};

// Separable Gaussian, nine texels in five bilinear taps.
const ShaderSource kPostBlur{"post blur", kFullScreenVertex,
    R"(in vec2 vUv;
uniform sampler2D uSource;
uniform vec2 uStep;  // one texel along the blur's axis × radius
out vec4 fragColor;
void main() {
    vec3 c = texture(uSource, vUv).rgb * 0.2270270;
    c += texture(uSource, vUv + uStep * 1.3846154).rgb * 0.3162162;
    c += texture(uSource, vUv - uStep * 1.3846154).rgb * 0.3162162;
    c += texture(uSource, vUv + uStep * 3.2307692).rgb * 0.0702703;
    c += texture(uSource, vUv - uStep * 3.2307692).rgb * 0.0702703;
    fragColor = vec4(c, 1.0);
}
)"};

// The frame: the scene (through FXAA when it was not multisampled), plus bloom, graded, then
// vignetted, onto the window.
const ShaderSource kPostComposite{"post composite", kFullScreenVertex,
    R"(in vec2 vUv;
uniform sampler2D uScene;
uniform sampler2D uBloom;
uniform vec2 uSceneTexel;
uniform float uDecode;
uniform float uFxaa;         // 0 or 1
uniform float uBloomIntensity;
uniform float uSaturation;
uniform float uContrast;
uniform vec3 uTint;          // colour × brightness
uniform vec2 uVignette;      // strength, start
uniform float uAspect;       // width / height
out vec4 fragColor;

float Luma(vec3 c) { return dot(min(c, vec3(1.0)), vec3(0.299, 0.587, 0.114)); }

// FXAA after Lottes' console variant: blur along the edge the luma gradient shows, kept only
// where it stays within the local contrast.
vec3 Fxaa(vec2 uv) {
    vec3 rgbM = texture(uScene, uv).rgb;
    vec3 rgbNW = texture(uScene, uv + vec2(-1.0, -1.0) * uSceneTexel).rgb;
    vec3 rgbNE = texture(uScene, uv + vec2(1.0, -1.0) * uSceneTexel).rgb;
    vec3 rgbSW = texture(uScene, uv + vec2(-1.0, 1.0) * uSceneTexel).rgb;
    vec3 rgbSE = texture(uScene, uv + vec2(1.0, 1.0) * uSceneTexel).rgb;
    float lM = Luma(rgbM * uDecode), lNW = Luma(rgbNW * uDecode), lNE = Luma(rgbNE * uDecode);
    float lSW = Luma(rgbSW * uDecode), lSE = Luma(rgbSE * uDecode);
    float lMin = min(lM, min(min(lNW, lNE), min(lSW, lSE)));
    float lMax = max(lM, max(max(lNW, lNE), max(lSW, lSE)));
    vec2 dir = vec2(-((lNW + lNE) - (lSW + lSE)), (lNW + lSW) - (lNE + lSE));
    float reduce = max((lNW + lNE + lSW + lSE) * 0.03125, 1.0 / 128.0);
    float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * scale, vec2(-8.0), vec2(8.0)) * uSceneTexel;
    vec3 a = 0.5 * (texture(uScene, uv + dir * (1.0 / 3.0 - 0.5)).rgb + texture(uScene, uv + dir * (2.0 / 3.0 - 0.5)).rgb);
    vec3 b = a * 0.5 + 0.25 * (texture(uScene, uv - dir * 0.5).rgb + texture(uScene, uv + dir * 0.5).rgb);
    float lB = Luma(b * uDecode);
    return (lB < lMin || lB > lMax) ? a : b;
}

void main() {
    vec3 c = (uFxaa > 0.5 ? Fxaa(vUv) : texture(uScene, vUv).rgb) * uDecode;
    c += texture(uBloom, vUv).rgb * uBloomIntensity;
    c = min(c, vec3(1.0));
    float l = dot(c, vec3(0.2126, 0.7152, 0.0722));
    c = mix(vec3(l), c, uSaturation) * uTint;
    c = (c - 0.5) * uContrast + 0.5;
    vec2 d = (vUv - 0.5) * vec2(uAspect, 1.0) / max(0.5 * length(vec2(uAspect, 1.0)), 1e-4);
    c *= 1.0 - uVignette.x * smoothstep(uVignette.y, 1.0, length(d));
    fragColor = vec4(clamp(c, 0.0, 1.0), 1.0);
}
)"};

namespace {
// Programs listed here are the ones All reports, so a new one has to be added by hand as well as
// defined. The entries are addresses rather than copies, and the array takes its length from the
// list, so there is no count to keep in step.
const ShaderSource* const kAll[] = {&kMesh, &kShadow, &kSprite, &kParticle, &kPostBright, &kPostBlur, &kPostComposite};
}

// The span is a view of kAll, so the call copies and allocates nothing. The array lasts as long as
// the program, and a caller may keep the span or the pointers in it without owning them.
std::span<const ShaderSource* const> All() { return kAll; }

} // namespace sb::shaders
