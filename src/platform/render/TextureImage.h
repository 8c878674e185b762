#pragma once
#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

namespace sb {

// An RGBA8 image made in code, rows from the bottom up (GL's order) with v = 0 at the bottom.
// Every texture the game draws with is one of these, looked up by name, so the game runs with
// no image files at all.
struct TextureImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    // Alpha at pixel (x, y); 0 outside the image.
    uint8_t AlphaAt(int x, int y) const;

    // "White", "Arrow" (points towards +v, the sprite's forward), "DashedTrail" (one dash and one
    // gap along u, for tiled lines), "SoftParticle" (round, fading to the rim), "IndicatorArrow"
    // (a chevron pointing towards +v). False for any other name.
    static bool Generate(std::string_view name, TextureImage& out);
    static constexpr std::string_view kNames[] = {"White", "Arrow", "DashedTrail", "SoftParticle", "IndicatorArrow"};
    // The slot of `name` in kNames; -1 for any other name.
    static constexpr int IndexOf(std::string_view name) {
        for (int i = 0; i < static_cast<int>(std::size(kNames)); ++i)
            if (kNames[i] == name) return i;
        return -1;
    }
};

} // namespace sb
