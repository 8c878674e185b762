/*
 * Draws the UI and the frame read-out with real OpenGL into an offscreen framebuffer and checks
 * the pixels that come back. The fixture opens a hidden window for the context, and without one
 * the tests are skipped. A test builds its UI tree on an engine, then calls Target, Draw and Read
 * in that order: Target sizes and clears the framebuffer and zeroes the draw-call counter, so the
 * count read afterwards belongs to that one Draw. Expected positions are in pixels with y up, half
 * the canvas units the elements are laid out in.
 */
#include "platform/render/ui/FrameStatsOverlay.h"
#include "platform/render/ui/UiBatchBuilder.h"
#include "platform/render/ui/UiPainter.h"
#include "platform/render/ui/UiRenderer.h"

#include "platform/input/Screen.h"
#include "platform/render/GlShader.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiBuilder.h"
#include "platform/window/GlWindow.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// PNG output for looking at a failing frame; static, so it never clashes with the program's own.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace sb {
namespace {

using test::Box;
using test::MakeCanvas;
using test::MakeElement;

// One frame read back: four bytes a pixel, rows packed without gaps, the bottom row first as GL
// delivers them.
struct Pixels {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // Unchecked, so x and y must lie inside the frame. In a frame 540 wide, At(1, 2) is byte (2 *
    // 540 + 1) * 4 = 4324.
    const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    // Pixels inside [x0,x1) x [y0,y1) (y up) that differ from `background`; `inside` false
    // counts those outside the box instead.
    int Differing(int x0, int y0, int x1, int y1, const uint8_t* background, bool inside) const {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
                const uint8_t* p = At(x, y);
                // Alpha is left out, so `background` needs just three bytes. An empty box with
                // `inside` false counts over the whole frame.
                if (in == inside && (p[0] != background[0] || p[1] != background[1] || p[2] != background[2])) ++n;
            }
        return n;
    }
};

// A hidden window on SDL's offscreen driver for the context, and a framebuffer of our own so
// the size and format are known exactly.
class GpuUiTest : public ::testing::Test {
protected:
    // A skip in SetUp keeps the test body from running, but TearDown still runs, so it must cope
    // with nothing having been created.
    void SetUp() override {
        std::string error;
        GlWindow::Options o;
        o.hidden = true;
        o.videoDriver = "offscreen";
        o.vsync = false;
        window = GlWindow::Create(o, error);
        if (!window) GTEST_SKIP() << "no OpenGL context for GPU tests: " << error;
    }
    // The window holds the GL context, so it goes last: whatever owns GL objects is released while
    // the context still exists. The ids are 0 until Target has run, so a skipped test makes no GL
    // call here.
    void TearDown() override {
        renderer.reset();
        overlay.reset();
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (color) glDeleteRenderbuffers(1, &color);
        window.reset();
    }
    // May be called several times in a test: the framebuffer and renderbuffer are made once, while
    // the storage is allocated anew and cleared each time.
    void Target(int w, int h, float r, float g, float b) {
        target = {w, h};
        if (!fbo) {
            glGenFramebuffers(1, &fbo);
            glGenRenderbuffers(1, &color);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        // A fatal assertion can only stand in a function returning void, so Target can't hand back
        // a value as long as this is here.
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, w, h);
        glClearColor(r, g, b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        RenderStats::drawCalls = 0;
    }
    // Reads whatever framebuffer is bound, so Target must have run first. Rows of four-byte pixels
    // always fit GL's default pack alignment of 4, so no padding gets into the vector.
    Pixels Read(const char* name) const {
        Pixels p{target.width, target.height, std::vector<uint8_t>(static_cast<size_t>(target.width) * target.height * 4)};
        glReadPixels(0, 0, p.width, p.height, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
        // With the variable naming an existing folder, each frame read is also written there as a
        // picture. The flip affects the file alone; the returned pixels stay bottom-up.
        if (const char* dir = std::getenv("STILLBLADE_SAVE_PNG")) {
            stbi_flip_vertically_on_write(1); // GL rows run bottom-up
            stbi_write_png((std::string(dir) + "/" + name + ".png").c_str(), p.width, p.height, 4, p.rgba.data(),
                           p.width * 4);
        }
        return p;
    }

    std::unique_ptr<GlWindow> window;
    std::unique_ptr<UiRenderer> renderer;
    std::unique_ptr<FrameStatsOverlay> overlay;
    // GL never hands out 0 as a name, so 0 stands for not created yet.
    unsigned fbo = 0, color = 0;
    FrameTarget target;
};

using GpuUiRenderer = GpuUiTest;
using GpuFrameStatsOverlay = GpuUiTest;

TEST_F(GpuUiRenderer, AnImageAndATextLandInTheirRectsOnAnyPixelDensity) {
    struct Row {
        int screenW, screenH; // the drawable is always 540 x 960: 1x, then a 2x high-DPI phone
    };
    // The second row reports a screen half the size of the drawable. The expected pixels are the
    // same for both, so the layout has to follow the target passed to Draw.
    for (const Row& r : {Row{540, 960}, Row{270, 480}}) {
        Engine engine;
        Screen::SetSize(r.screenW, r.screenH);
        renderer = std::make_unique<UiRenderer>();
        Entity& canvas = MakeCanvas(engine, "Hud");
        // In canvas units; the drawable is half the reference size either way.
        MakeElement(engine, canvas, "Panel", Box({100, 200}, {400, 300})).GetComponent<Image>()->color =
            Color(1, 0, 0, 1);                                                   // px 50..250, 100..250
        // Made without an Image, so the glyphs are all that is lit in this rect.
        auto& text = MakeElement(engine, canvas, "Title", Box({100, 1000}, {800, 200}), false).AddComponent<Text>();
        text.text = "Stillblade";                                                // px 50..450, 500..600
        text.fontSize = 96;
        text.color = Color(1, 1, 1, 1);
        text.alignment = TextAlignment::MiddleCenter;

        Target(540, 960, 0, 0, 0);
        renderer->Draw(target);
        const Pixels p = Read(r.screenW == 540 ? "ui_1x" : "ui_2x");
        const uint8_t black[3] = {0, 0, 0};
        SCOPED_TRACE(r.screenW);
        // The image and the text must share one batch.
        EXPECT_EQ(RenderStats::drawCalls, 1);
        const uint8_t* inImage = p.At(150, 175);
        EXPECT_EQ(inImage[0], 255);
        EXPECT_EQ(inImage[1], 0);
        EXPECT_EQ(inImage[2], 0);
        EXPECT_EQ(p.Differing(50, 100, 250, 250, black, true), 200 * 150); // every pixel of the image
        EXPECT_GT(p.Differing(50, 500, 450, 600, black, true), 2000);      // ink of ten glyphs
        // Nothing anywhere else: both rects together hold every lit pixel.
        EXPECT_EQ(p.Differing(50, 100, 250, 250, black, true) + p.Differing(50, 500, 450, 600, black, true),
                  p.Differing(0, 0, 0, 0, black, false));
        // The renderer is a fixture member and would outlive this pass's engine, so it is released
        // first.
        renderer.reset();
    }
}

TEST_F(GpuUiRenderer, APressedButtonDrawsDarker) {
    Engine engine;
    renderer = std::make_unique<UiRenderer>();
    Entity& canvas = MakeCanvas(engine, "Hud");
    Entity& button = MakeElement(engine, canvas, "Button", Box({0, 0}, {400, 200})); // px 0..200, 0..100
    button.GetComponent<Image>()->color = Color(0.8f, 0.8f, 0.8f, 1);
    button.AddComponent<Button>();
    // Clears, draws and reads the button's centre: it covers 200 x 100 pixels, so that is (100,
    // 50).
    auto red = [&](const char* name) {
        Target(540, 960, 0, 0, 0);
        renderer->Draw(target);
        return static_cast<int>(Read(name).At(100, 50)[0]);
    };
    // 0.8 * 255 = 204.
    EXPECT_EQ(red("button_up"), 204);
    Pointer::Press({100, 50});
    // The press reaches the button during the step, so the next draw is the first to show it.
    engine.Step();
    // The tolerance covers rounding to whole bytes.
    EXPECT_NEAR(red("button_pressed"), 204 * UiBatchBuilder::kPressedTint, 1.5);
    Pointer::Release();
    engine.Step();
    EXPECT_EQ(red("button_released"), 204);
}

TEST_F(GpuUiRenderer, ASpriteFromTheResolverIsSampledWhole) {
    Engine engine;
    renderer = std::make_unique<UiRenderer>();
    // A 2 x 1 texture: left texel green, right texel blue.
    unsigned tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    const uint8_t texels[] = {0, 255, 0, 255, 0, 0, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    // GL's default minifying filter wants mipmaps, which this texture lacks, so it would count as
    // incomplete. Nearest also keeps green and blue from blending where the texels meet.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // 0 means no texture for that name.
    renderer->SetSpriteResolver([tex](std::string_view name) { return name == "Split" ? tex : 0u; });
    Entity& canvas = MakeCanvas(engine, "Hud");
    MakeElement(engine, canvas, "Plain", Box({0, 0}, {200, 200}));                            // px 0..100
    MakeElement(engine, canvas, "Split", Box({400, 0}, {400, 200})).GetComponent<Image>()->sprite = "Split"; // px 200..400
    Target(540, 960, 0, 0, 0);
    renderer->Draw(target);
    const Pixels p = Read("sprite");
    // The two elements use different textures, so they can't go out in one call.
    EXPECT_EQ(RenderStats::drawCalls, 2);
    EXPECT_EQ(p.At(50, 50)[0], 255); // white
    // The sprite spans x 200 to 400, so 250 and 350 are the middles of its green and blue halves.
    EXPECT_EQ(p.At(250, 50)[1], 255);
    EXPECT_EQ(p.At(350, 50)[2], 255);
    glDeleteTextures(1, &tex);
}

TEST_F(GpuFrameStatsOverlay, HiddenItDrawsNothingShownADarkBoxWithTextBottomLeft) {
    Engine engine;
    // One step gives the read-out a frame to report: 1/60 s, shown as 16.7 ms.
    engine.Step();
    overlay = std::make_unique<FrameStatsOverlay>();
    // The read-out shows the previous frame's count, which Target doesn't reset, so the 3 must
    // turn up in its text.
    RenderStats::lastFrameDrawCalls = 3;
    const uint8_t white[3] = {255, 255, 255};

    Target(540, 960, 1, 1, 1);
    overlay->Draw(target);
    EXPECT_EQ(Read("overlay_hidden").Differing(0, 0, 0, 0, white, false), 0);
    EXPECT_EQ(RenderStats::drawCalls, 0);

    overlay->Toggle();
    Target(540, 960, 1, 1, 1);
    overlay->Draw(target);
    const Pixels p = Read("overlay_shown");
    EXPECT_EQ(RenderStats::drawCalls, 1);
    EXPECT_EQ(overlay->Lines(), "16.7 ms\n3 draw calls\ntime x1.00");
    const int margin = static_cast<int>(FrameStatsOverlay::kMargin);
    EXPECT_LT(p.At(margin + 1, margin + 1)[0], 100); // the box's corner is dark
    EXPECT_EQ(p.At(margin - 2, margin - 2)[0], 255); // outside it the scene shows
    EXPECT_EQ(p.Differing(0, 260, 540, 960, white, true), 0); // all of it in the bottom part
    int bright = 0; // text pixels inside the box
    // The scene is white too, so the scan stays within the dark box, where only glyphs can be
    // brighter than 200.
    for (int y = margin; y < 60; ++y)
        for (int x = margin; x < 100; ++x) bright += p.At(x, y)[0] > 200;
    EXPECT_GT(bright, 50);
}

} // namespace
} // namespace sb
