#include "app/GameFrameRenderer.h"
#include "app/PngWriter.h"
#include "flow/GameFlowFixture.h"
#include "flow/Portal.h"
#include "platform/render/GlShader.h"
#include "platform/ui/Image.h"
#include "platform/ui/indicators/EdgeMarkers.h"
#include "platform/window/GlWindow.h"
#include "ui/PauseScreen.h"

#include <cstdlib>

namespace sb::flowtest {
namespace {

// The game as it is drawn in a window, from the main menu through a lost and then a won level and on into
// the next one, every button pressed where it is drawn. Frames stay within the draw-call budget.
// Set STILLBLADE_SAVE_PNG to a folder to keep a picture of each step.
class GpuGameFlow : public GameFlow {
protected:
    void SetUp() override {
        GlWindow::Options wo;
        wo.hidden = true;
        wo.videoDriver = "offscreen";
        std::string error;
        window = GlWindow::Create(wo, error);
        if (!window) GTEST_SKIP() << "no OpenGL context here: " << error;
        window->DrawableSize(w, h);
        renderer = std::make_unique<GameFrameRenderer>();
        renderer->Attach(engine);
        renderer->Resize(w, h);
        Screen::SetSize(w, h);
        GameFlow::SetUp();
    }
    ~GpuGameFlow() override {
        engineOwner.reset(); // the engine's systems call into the renderer until it goes
        renderer.reset();
    }
    void Picture(const char* name) {
        EXPECT_LE(RenderStats::lastFrameDrawCalls, 60) << name;
        const char* dir = std::getenv("STILLBLADE_SAVE_PNG");
        std::vector<unsigned char> rgba;
        if (dir && renderer->Capture(w, h, rgba)) WritePngFile(std::string(dir) + "/" + name, w, h, rgba);
    }

    // Every enemy out of view has its marker shown, and at least one of them is seen on the
    // screen in the marker colour (those at the top may sit under the HUD's panels).
    void ExpectEdgeMarkersDrawn() {
        Entity* layer = engine.FindEntity("OffScreenIndicators");
        ASSERT_NE(layer, nullptr);
        const EdgeMarkers& markers = *layer->GetComponent<EdgeMarkers>();
        const Color want = markers.styles[0].color * 255.0f;
        std::vector<unsigned char> rgba;
        ASSERT_TRUE(renderer->Capture(w, h, rgba));
        int shown = 0, seen = 0;
        for (const auto& enemy : CurrentLevel()->Enemies()) {
            const EdgeMarkers::MarkerState m = markers.MarkerOf(enemy->Transform());
            if (!m.shown) continue;
            ++shown;
            const Rect r = m.entity->GetComponent<UiRect>()->ScreenRect();
            bool coloured = false;
            for (int y = std::max(0, int(r.min.y)); y < std::min(h, int(r.Max().y)) && !coloured; ++y)
                for (int x = std::max(0, int(r.min.x)); x < std::min(w, int(r.Max().x)) && !coloured; ++x) {
                    const unsigned char* px = &rgba[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4];
                    coloured = std::abs(px[0] - want.x) < 30 && std::abs(px[1] - want.y) < 30 && std::abs(px[2] - want.z) < 30;
                }
            seen += coloured;
        }
        EXPECT_GT(shown, 0) << "the first level starts with an enemy out of view";
        EXPECT_GT(seen, 0) << "no marker of " << shown << " shows its colour on the screen";
    }

    // The pixels of a picture inside the element at `path` of `screen` that `match` says yes to.
    template <class Match>
    int Pixels(const std::vector<unsigned char>& rgba, const ScreenBase& screen, std::string_view path, Match&& match) const {
        const Rect r = screen.GetTransform().Find(path)->GetEntity().GetComponent<UiRect>()->ScreenRect();
        int n = 0;
        for (int y = std::max(0, int(r.min.y)); y < std::min(h, int(r.Max().y)); ++y)
            for (int x = std::max(0, int(r.min.x)); x < std::min(w, int(r.Max().x)); ++x)
                n += match(&rgba[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4]);
        return n;
    }

    std::unique_ptr<GlWindow> window;
    std::unique_ptr<GameFrameRenderer> renderer;
    int w = 0, h = 0;
};

TEST_F(GpuGameFlow, FromTheMenuThroughALostAndAWonLevelIntoTheNext) {
    ASSERT_TRUE(Until([&] { return SceneLoaded("MainMenu"); }, 60));
    Frames(30);
    Picture("flow-1-menu.png");
    Click("Start");
    Frames(3);
    Picture("flow-2-loading.png");
    WaitForBattle();
    Picture("flow-3-level1.png");
    ExpectEdgeMarkersDrawn();

    ASSERT_TRUE(StandInFrontOfAnEnemy());
    Frames(20);
    Picture("flow-4-dead.png");
    ASSERT_TRUE(Until([&] { return ShownName() == "ResultScreen"; }, 600));
    Frames(10);
    EXPECT_EQ(TextOf("Header"), "Game Over");
    Picture("flow-5-lost.png");

    Click("Next");
    WaitForBattle();
    EXPECT_EQ(CurrentLevel()->GetEntity().Name(), "Level01") << "a lost level is played again";
    Picture("flow-6-again.png");
    ASSERT_TRUE(KillEveryEnemy()) << "the player was beaten in the first level";
    Frames(40);
    Picture("flow-7-exit-open.png");
    Portal* portal = CurrentLevel()->CurrentPortal();
    ASSERT_NE(portal, nullptr);
    for (int tries = 0; tries < 4 && LevelManager::CompletedLevelsCount() == 0; ++tries)
        DashTowards(portal->GetTransform().Position(), 0.5f);
    ASSERT_TRUE(Until([&] { return ShownName() == "ResultScreen"; }, 600));
    Frames(10);
    EXPECT_EQ(TextOf("Header"), "You win!");
    Picture("flow-8-won.png");

    Click("Next");
    WaitForBattle();
    EXPECT_EQ(CurrentLevel()->GetEntity().Name(), "Level02");
    Picture("flow-9-level2.png");
}

// The HUD as drawn: the counter's enemy icon shows in its colour, and the level's number is
// drawn as text in its panel (light glyph pixels over the dark panel).
TEST_F(GpuGameFlow, TheHudDrawsTheCounterIconAndTheLevelNumber) {
    StartFromMenu();
    Frames(30); // past the curtain's fade
    std::vector<unsigned char> rgba;
    ASSERT_TRUE(renderer->Capture(w, h, rgba));
    Picture("hud.png");
    auto count = [&](std::string_view path, auto&& match) { return Pixels(rgba, *Shown(), path, match); };
    const Color icon = Shown()->GetTransform().Find("Counter/Icon")->GetEntity().GetComponent<Image>()->color * 255.0f;
    const int iconPixels = count("Counter/Icon", [&](const unsigned char* px) {
        return std::abs(px[0] - icon.x) < 40 && std::abs(px[1] - icon.y) < 40 && std::abs(px[2] - icon.z) < 40;
    });
    const int iconArea = int(Shown()->GetTransform().Find("Counter/Icon")->GetEntity().GetComponent<UiRect>()->ScreenRect().size.x *
                             Shown()->GetTransform().Find("Counter/Icon")->GetEntity().GetComponent<UiRect>()->ScreenRect().size.y);
    EXPECT_GT(iconPixels, iconArea / 5) << "the enemy icon is drawn";
    EXPECT_EQ(TextOf("Level/Label"), "Level 1");
    const int glyphPixels = count("Level", [](const unsigned char* px) { return px[0] > 200 && px[1] > 200 && px[2] > 200; });
    EXPECT_GT(glyphPixels, 60) << "the level number's glyphs are drawn";
    const int counterGlyphs = count("Counter/Count", [](const unsigned char* px) { return px[0] > 200 && px[1] > 200 && px[2] > 200; });
    EXPECT_GT(counterGlyphs, 60) << "and the count beside the icon";
}

} // namespace
} // namespace sb::flowtest

namespace sb::flowtest {
namespace {

// The HUD's pause button shows its icon in the top strip; pressed, the pause screen comes over the
// frozen level, faded in while paused, its four buttons drawn with their labels.
TEST_F(GpuGameFlow, ThePauseButtonDrawsItsIconAndThePauseScreenComesOverTheLevel) {
    StartFromMenu();
    Frames(30);
    std::vector<unsigned char> rgba;
    ASSERT_TRUE(renderer->Capture(w, h, rgba));
    Picture("pause-1-hud.png");
    auto white = [](const unsigned char* px) { return px[0] > 200 && px[1] > 200 && px[2] > 200; };
    EXPECT_GT(Pixels(rgba, *Shown(), "Pause/Icon", white), 150) << "the pause icon's two bars";

    Click("Pause");
    ScreenBase* pause = ScreensManager::Instance()->Shown<PauseScreen>();
    ASSERT_NE(pause, nullptr);
    Frames(20); // the fade in, on the UI's time while the world stands
    ASSERT_TRUE(engine.Paused());
    ASSERT_TRUE(renderer->Capture(w, h, rgba));
    Picture("pause-2-paused.png");
    for (const char* button : {"Resume/Label", "Restart/Label", "Settings/Label", "MainMenu/Label"})
        EXPECT_GT(Pixels(rgba, *pause, button, white), 60) << button << " is drawn";
    const Color blue = pause->GetTransform().Find("Resume")->GetEntity().GetComponent<Image>()->color * 255.0f;
    EXPECT_GT(Pixels(rgba, *pause, "Resume", [&](const unsigned char* px) {
                  return std::abs(px[0] - blue.x) < 30 && std::abs(px[1] - blue.y) < 30 && std::abs(px[2] - blue.z) < 30;
              }),
              2000)
        << "Resume stands out, fully faded in";
}

} // namespace
} // namespace sb::flowtest
