#pragma once
#include <span>

namespace sb {

// The world renderer's programs, written once in the subset GLSL 3.30 core and GLSL ES 3.00
// share (GlShader adds the #version and precision lines).
struct ShaderSource {
    const char* name;
    const char* vertex;
    const char* fragment;
};

namespace shaders {
extern const ShaderSource kMesh;      // lit, shadowed, instanced primitives
extern const ShaderSource kShadow;    // depth only, instanced primitives, from the light
extern const ShaderSource kSprite;    // textured, tinted, clipped by sprite masks (sprites, lines)
extern const ShaderSource kParticle;  // instanced camera-facing quads
extern const ShaderSource kPostBright;    // post: bright parts at a quarter size
extern const ShaderSource kPostBlur;      // post: one axis of the bloom's blur
extern const ShaderSource kPostComposite; // post: scene + bloom, FXAA, grade, vignette
std::span<const ShaderSource* const> All();
} // namespace shaders

} // namespace sb
