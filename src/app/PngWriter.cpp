#include "app/PngWriter.h"

// The renderer compiles its own copy of stb_image_write; static linkage keeps this one private to
// this file, so the two never clash at link time.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wpedantic"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace sb {

bool WritePngFile(const std::filesystem::path& path, int width, int height, const std::vector<unsigned char>& rgba) {
    if (width <= 0 || height <= 0) return false;
    if (rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) return false;
    return stbi_write_png(path.string().c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

} // namespace sb
