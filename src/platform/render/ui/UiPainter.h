#pragma once
#include "platform/render/GlShader.h"
#include "platform/render/RenderPass.h"

#include <cstdint>

namespace sb {

class FontAtlas;
class UiDrawList;

// The GL side of UI drawing: one shader, the atlas texture, one dynamic vertex buffer and a
// shared quad index buffer. A draw list goes out as one draw call per batch. GL objects are made
// on first use, so a painter can be built before the context and never touches GL on a headless
// run; it must be destroyed while its context is current.
//
// State: sets the viewport to the target, alpha blending on, depth test, culling and scissor
// off; afterwards puts back the blend, depth, cull and scissor switches it found.
class UiPainter {
public:
    explicit UiPainter(const FontAtlas& atlas);
    ~UiPainter();
    UiPainter(const UiPainter&) = delete;
    UiPainter& operator=(const UiPainter&) = delete;

    // Creates the GL objects once; false when the shader did not build (logged once), after
    // which the painter draws nothing.
    bool EnsureGl();
    unsigned AtlasTexture() const { return atlasTexture_; }
    const FontAtlas& Atlas() const { return atlas_; }

    // Adds one to RenderStats::drawCalls per batch.
    void Draw(const UiDrawList& list, const FrameTarget& target);

private:
    void Reserve(size_t quads);

    const FontAtlas& atlas_;
    GlShader shader_;
    int targetSizeUniform_ = -1;
    unsigned atlasTexture_ = 0;
    unsigned vao_ = 0, vbo_ = 0, ibo_ = 0;
    size_t capacityQuads_ = 0;
    bool tried_ = false;
    bool ready_ = false;
};

} // namespace sb
