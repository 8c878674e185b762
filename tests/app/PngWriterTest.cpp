/*
 * Writes a small RGBA image to a PNG, reads it back with stb_image as a separate decoder and
 * compares the bytes, then tries the inputs the writer must refuse.
 */
#include "app/PngWriter.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wshadow"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

namespace sb {
namespace {

TEST(PngWriterTest, WritesRowsFromTheTopAndRefusesPixelsThatDoNotMatchTheSize) {
    const auto dir = std::filesystem::temp_directory_path() / ("sb-png-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "two-rows.png";
    // 2 × 2: a red top row, a blue bottom row.
    const std::vector<unsigned char> rgba = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    ASSERT_TRUE(WritePngFile(file, 2, 2, rgba));
    int w = 0, h = 0, n = 0;
    unsigned char* back = stbi_load(file.string().c_str(), &w, &h, &n, 4);
    ASSERT_NE(back, nullptr);
    // Four channels were asked for, so 2 × 2 × 4 = 16 bytes come back. A writer that flipped the
    // rows would put blue first and fail here.
    EXPECT_EQ(std::vector<unsigned char>(back, back + 16), rgba);
    stbi_image_free(back);

    // 3 × 2 pixels need 24 bytes, and the buffer holds 16.
    EXPECT_FALSE(WritePngFile(dir / "short.png", 3, 2, rgba));
    // Zero bytes do match 0 × 0, yet an empty image is still refused.
    EXPECT_FALSE(WritePngFile(dir / "empty.png", 0, 0, {}));
    EXPECT_FALSE(WritePngFile(dir / "no-such-folder" / "x.png", 2, 2, rgba));
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace sb
