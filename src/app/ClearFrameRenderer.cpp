/*
 * Draws each frame as a plain clear to one fixed colour. Attach hands the engine a small system
 * whose Render calls back into Draw, which clears the area last given to Resize. Capture then
 * reads the back buffer into an image, so it has to run after the frame is drawn and before the
 * buffers are swapped.
 */
#include "app/ClearFrameRenderer.h"

#include "platform/Engine.h"
#include "platform/EngineSystem.h"
#include "platform/render/GlShader.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace sb {

namespace {
class ClearPass final : public EngineSystem {
public:
    explicit ClearPass(ClearFrameRenderer& renderer) : renderer_(renderer) {}
    void Render() override { renderer_.Draw(); }

private:
    ClearFrameRenderer& renderer_;
};
} // namespace

void ClearFrameRenderer::Attach(Engine& engine) { engine.AddSystem<ClearPass>(*this); }

void ClearFrameRenderer::Resize(int width, int height) {
    width_ = width;
    height_ = height;
}

void ClearFrameRenderer::Draw() {
    // A frame begins: last frame's count goes to the overlay and the budget checks.
    RenderStats::lastFrameDrawCalls = RenderStats::drawCalls;
    RenderStats::drawCalls = 0;
    glViewport(0, 0, width_, height_);
    glClearColor(ClearColor[0], ClearColor[1], ClearColor[2], ClearColor[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

bool ClearFrameRenderer::Capture(int width, int height, std::vector<unsigned char>& rgba) {
    // Beyond refusing an empty image, this keeps the unsigned height - 1 in the flip below from
    // wrapping round at zero.
    if (width <= 0 || height <= 0) return false;
    const size_t row = static_cast<size_t>(width) * 4;
    rgba.resize(row * static_cast<size_t>(height));
    // Empties the queue of errors left by earlier GL calls, so that the check after glReadPixels
    // judges this read alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1); // rows of any width, no padding
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (glGetError() != GL_NO_ERROR) return false;
    // GL counts rows from the bottom; images start at the top.
    for (size_t top = 0, bottom = static_cast<size_t>(height) - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(rgba.begin() + std::ptrdiff_t(top * row), rgba.begin() + std::ptrdiff_t((top + 1) * row),
                         rgba.begin() + std::ptrdiff_t(bottom * row));
    return true;
}

} // namespace sb
