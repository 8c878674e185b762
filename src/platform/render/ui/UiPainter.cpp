/*
 * Draws a list of textured, coloured quads with a single shader, one indexed draw call per batch.
 * GL objects are made on the first call that needs them, through EnsureGl, and reused afterwards.
 * Each Draw grows the buffers if needed, sets the blend and depth state, uploads the vertices and
 * walks the batches in order, so later quads land on top. The indices depend only on capacity and
 * are rewritten only when it grows.
 */
#include "platform/render/ui/UiPainter.h"

#include "platform/Log.h"
#include "platform/render/ui/FontAtlas.h"
#include "platform/render/ui/UiDrawList.h"

#include <epoxy/gl.h>

#include <cstddef>
#include <vector>

namespace sb {

namespace {
// Maps pixels to clip space: on a target 800 wide, x = 0, 400 and 800 become -1, 0 and 1. Both
// spaces count y upwards, so nothing is flipped.
constexpr const char* kVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uTargetSize;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition / uTargetSize * 2.0 - 1.0, 0.0, 1.0);
}
)";
constexpr const char* kFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv) * vColor; }
)";

// Sets one GL capability and puts its earlier value back when the scope ends. `was` is read in the
// initialiser list, before the body changes the switch.
struct SavedSwitch {
    GLenum cap;
    GLboolean was;
    explicit SavedSwitch(GLenum c, bool want) : cap(c), was(glIsEnabled(c)) { want ? glEnable(c) : glDisable(c); }
    ~SavedSwitch() { was ? glEnable(cap) : glDisable(cap); }
};
} // namespace

UiPainter::UiPainter(const FontAtlas& atlas) : atlas_(atlas) {}

UiPainter::~UiPainter() {
    // Names stay 0 until EnsureGl has created them, so a painter that never set up GL skips these
    // deletes.
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ibo_) glDeleteBuffers(1, &ibo_);
    if (atlasTexture_) glDeleteTextures(1, &atlasTexture_);
}

bool UiPainter::EnsureGl() {
    if (tried_) return ready_;
    // Set before the build, so a failed shader is not compiled and logged again every frame; later
    // calls return ready_, still false.
    tried_ = true;
    std::string error;
    if (!shader_.Build(kVertex, kFragment, error)) {
        Log::Error("UI shader: " + error);
        return false;
    }
    shader_.Use();
    // A sampler uniform takes a texture unit, not a texture name; Draw binds its batches to the
    // same unit 0.
    glUniform1i(shader_.Uniform("uTexture"), 0);
    targetSizeUniform_ = shader_.Uniform("uTargetSize");

    // Coverage in one channel, read as white with that coverage as alpha: glyphs and the solid
    // block then tint like any RGBA sprite, with no second shader.
    glGenTextures(1, &atlasTexture_);
    glBindTexture(GL_TEXTURE_2D, atlasTexture_);
    // Reads rows as tightly packed. Under the default alignment of 4, a one-byte-per-texel row 5
    // wide would be stepped over as 8 bytes and skew the image.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
#ifdef __EMSCRIPTEN__
    // WebGL2 has no texture swizzle: the same white-with-coverage texels, as luminance and alpha.
    std::vector<unsigned char> texels(atlas_.Pixels().size() * 2, 255);
    for (size_t i = 0; i < atlas_.Pixels().size(); ++i) texels[i * 2 + 1] = atlas_.Pixels()[i];
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, atlas_.Width(), atlas_.Height(), 0, GL_LUMINANCE_ALPHA,
                 GL_UNSIGNED_BYTE, texels.data());
#else
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas_.Width(), atlas_.Height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 atlas_.Pixels().data());
    const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
#endif
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Must follow the upload, since it derives the smaller levels from level 0; without them the
    // mipmap filter above would leave the texture incomplete.
    glGenerateMipmap(GL_TEXTURE_2D);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);

    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<const void*>(offsetof(UiVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<const void*>(offsetof(UiVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex),
                          reinterpret_cast<const void*>(offsetof(UiVertex, color)));
    glBindVertexArray(0);
    Reserve(1024);
    ready_ = true;
    return true;
}

// Grows the buffers by doubling, so a UI that settles at some size stops reallocating at once.
void UiPainter::Reserve(size_t quads) {
    if (quads <= capacityQuads_) return;
    size_t capacity = capacityQuads_ ? capacityQuads_ : 1024;
    while (capacity < quads) capacity *= 2;
    std::vector<uint32_t> indices(capacity * 6);
    for (uint32_t q = 0; q < capacity; ++q) {
        const uint32_t v = q * 4;
        // Two triangles sharing the diagonal from lower-left to upper-right; quad 1 gives 4, 5, 6,
        // 6, 7, 4.
        const uint32_t quad[6] = {v, v + 1, v + 2, v + 2, v + 3, v};
        std::copy(quad, quad + 6, indices.begin() + static_cast<std::ptrdiff_t>(q) * 6);
    }
    glBindVertexArray(vao_);
    // The vertex array records this binding, so vao_ has to be bound first; glDrawElements in Draw
    // finds the indices through it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity * 4 * sizeof(UiVertex)), nullptr, GL_STREAM_DRAW);
    capacityQuads_ = capacity;
}

void UiPainter::Draw(const UiDrawList& list, const FrameTarget& target) {
    if (list.QuadCount() == 0 || target.width <= 0 || target.height <= 0 || !EnsureGl()) return;
    Reserve(list.QuadCount());

    const SavedSwitch blend(GL_BLEND, true), depth(GL_DEPTH_TEST, false), cull(GL_CULL_FACE, false),
        scissor(GL_SCISSOR_TEST, false);
    // Straight alpha for colour; the destination alpha adds up, so the framebuffer stays valid
    // for a later composite.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, target.width, target.height);

    shader_.Use();
    glUniform2f(targetSizeUniform_, static_cast<float>(target.width), static_cast<float>(target.height));
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const auto bytes = static_cast<GLsizeiptr>(list.Vertices().size() * sizeof(UiVertex));
    // Orphan the store first so the driver need not wait for last frame's draws to finish.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacityQuads_ * 4 * sizeof(UiVertex)), nullptr,
                 GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, list.Vertices().data());
    glActiveTexture(GL_TEXTURE0);
    for (const UiBatch& b : list.Batches()) {
        glBindTexture(GL_TEXTURE_2D, b.texture);
        // The offset is in bytes: a batch of 3 quads starting at quad 10 draws 18 indices from
        // byte 10 * 6 * 4 = 240.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.quadCount * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<uintptr_t>(b.firstQuad) * 6 * sizeof(uint32_t)));
        ++RenderStats::drawCalls;
    }
    glBindVertexArray(0);
}

} // namespace sb
