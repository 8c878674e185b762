#include "app/GameFrameRenderer.h"
#include "app/PngWriter.h"
#include "app/CommandLine.h"
#include "app/GameApp.h"
#include "platform/Engine.h"
#include "platform/input/Pointer.h"
#include "platform/input/Screen.h"
#include "platform/render/GlShader.h"
#include "platform/render/LineRenderer.h"
#include "platform/window/GlWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace sb {
namespace {

// The practice arena drawn as a player sees it, aiming and then dashing: the frame stays within
// the draw-call budget and the aim visuals show while the finger is down.
TEST(GpuArena, AimingAndDashingFramesStayWithinTheDrawCallBudget) {
    GlWindow::Options wo;
    wo.hidden = true;
    wo.videoDriver = "offscreen";
    std::string error;
    auto window = GlWindow::Create(wo, error);
    if (!window) GTEST_SKIP() << "no OpenGL context here: " << error;
    int w = 0, h = 0;
    window->DrawableSize(w, h);
    GameFrameRenderer renderer;
    {
        Engine engine(Engine::Options{STILLBLADE_ASSETS_DIR, nullptr});
        renderer.Attach(engine);
        renderer.Resize(w, h);
        Screen::SetSize(w, h);
        CommandLine practice;
        practice.scene = "TestArena";
        LoadStartScenes(engine, practice);
        auto frames = [&](int n) {
            for (int i = 0; i < n; ++i) engine.Step(1.0 / 60);
        };
        auto save = [&](const char* name) {
            const char* dir = std::getenv("STILLBLADE_SAVE_PNG");
            std::vector<unsigned char> rgba;
            if (dir && renderer.Capture(w, h, rgba)) WritePngFile(std::string(dir) + "/" + name, w, h, rgba);
        };
        frames(90); // the player lands and the arena starts
        Pointer::Press({270, 420});
        frames(2);
        Pointer::Move({270, 140}); // straight down: a full dash up-screen at the training dummy
        frames(20);
        EXPECT_LE(RenderStats::lastFrameDrawCalls, 40);
        EXPECT_TRUE(engine.FindEntity("AimLine")->GetComponent<LineRenderer>()->Enabled()) << "the aim line shows";
        EXPECT_NE(engine.FindEntity("AimArrow"), nullptr) << "the arrow shows (only active entities are found)";
        save("arena-aiming.png");
        Pointer::Release();
        frames(30);
        EXPECT_LE(RenderStats::lastFrameDrawCalls, 40);
        save("arena-dashing.png");
        frames(40);
        save("arena-strike.png");
        frames(60);
        save("arena-after.png");
    }
}

} // namespace
} // namespace sb
