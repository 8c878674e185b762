// Reads a screenshot back and checks it is a whole portrait frame: decodes to the end, 540 × 960
// or a high-DPI multiple of it, opaque, and not the black of a frame nothing drew into.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wshadow"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: png_check FILE\n");
        return 2;
    }
    int w = 0, h = 0, channels = 0;
    unsigned char* px = stbi_load(argv[1], &w, &h, &channels, 4);
    if (!px) {
        std::fprintf(stderr, "%s: not a complete PNG (%s)\n", argv[1], stbi_failure_reason());
        return 1;
    }
    int status = 0;
    if (w < 540 || w * 960 != h * 540) {
        std::fprintf(stderr, "%s: %d x %d is not the 540 x 960 portrait frame or a multiple\n", argv[1], w, h);
        status = 1;
    }
    long translucent = 0, lit = 0;
    for (long i = 0; i < long(w) * h; ++i) {
        const unsigned char* p = px + i * 4;
        translucent += p[3] != 255;
        lit += (p[0] | p[1] | p[2]) != 0;
    }
    if (translucent) {
        std::fprintf(stderr, "%s: %ld pixels are not opaque\n", argv[1], translucent);
        status = 1;
    }
    if (!lit) {
        std::fprintf(stderr, "%s: every pixel is black; nothing was drawn\n", argv[1]);
        status = 1;
    }
    stbi_image_free(px);
    if (status == 0) std::printf("ok: %s is %d x %d\n", argv[1], w, h);
    return status;
}
