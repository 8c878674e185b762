/*
 * Copies framebuffer pixels to memory and writes such pixels to a PNG, with WritePng undoing the
 * bottom-up row order that ReadPixels leaves.
 */
#include "platform/render/Screenshot.h"

#include "platform/render/GlContext.h"

#include <epoxy/gl.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cstring>

namespace sb {

bool ReadPixels(int w, int h, std::vector<unsigned char>& rgba) {
    if (w <= 0 || h <= 0 || !CurrentGlContext()) return false;
    rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    // Drains errors left by earlier GL calls, so the check at the end reports on this read alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return glGetError() == GL_NO_ERROR;
}

bool WritePng(const std::string& path, int w, int h, const std::vector<unsigned char>& rgba) {
    const size_t stride = static_cast<size_t>(w) * 4;
    if (w <= 0 || h <= 0 || rgba.size() < stride * static_cast<size_t>(h)) return false;
    std::vector<unsigned char> flipped(rgba.size());
    // With h = 3, row 0 goes to row 2, row 1 stays and row 2 goes to row 0.
    for (int y = 0; y < h; ++y)
        std::memcpy(&flipped[static_cast<size_t>(h - 1 - y) * stride], &rgba[static_cast<size_t>(y) * stride], stride);
    return stbi_write_png(path.c_str(), w, h, 4, flipped.data(), static_cast<int>(stride)) != 0;
}

} // namespace sb
