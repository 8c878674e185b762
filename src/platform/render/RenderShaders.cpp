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
in vec4 vColor;
in vec4 vShadow;
uniform vec3 uLightDirection;  // the way the light travels
uniform vec3 uLightColor;      // colour × intensity
uniform vec3 uAmbient;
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
    vec3 toEye = uOrthographic > 0.5 ? -uCameraForward : normalize(uCameraPosition - vWorld);
    float rim = pow(1.0 - clamp(dot(n, toEye), 0.0, 1.0), 3.0) * 0.25;
    vec3 colour = vColor.rgb * (uAmbient + uLightColor * diffuse) + rim * (uAmbient + uLightColor) * 0.5;
    fragColor = vec4(colour, 1.0);
}
)"};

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
    fragColor = c;
}
)"};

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
out vec4 fragColor;
void main() {
    vec4 c = texture(uTexture, vUv) * vColor;
    if (c.a <= 0.002) discard;
    fragColor = c;
}
)"};

namespace {
const ShaderSource* const kAll[] = {&kMesh, &kShadow, &kSprite, &kParticle};
}

std::span<const ShaderSource* const> All() { return kAll; }

} // namespace sb::shaders
