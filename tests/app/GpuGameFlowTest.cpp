#include "app/GameFrameRenderer.h"
#include "app/PngWriter.h"
#include "flow/GameFlowFixture.h"
#include "core/SaveKeys.h"
#include "flow/Portal.h"
#include "platform/render/Camera.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/GlShader.h"
#include "platform/ui/Image.h"
#include "platform/ui/indicators/EdgeMarkers.h"
#include "platform/window/GlWindow.h"
#include "ui/MainMenuScreen.h"
#include "presentation/GroundApron.h"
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

// The settings screen and its prompt as drawn at 540 x 960; "Show frame stats" pressed there
// brings the read-out up in the bottom-left corner at once, over the screen.
TEST_F(GpuGameFlow, TheSettingsScreenDrawsItsPromptAndTheFrameStatsItTurnsOn) {
    ASSERT_TRUE(Until([&] { return ShownName() == "MainMenuScreen" && SceneLoaded("MainMenu"); }, 60));
    Click("Settings");
    ASSERT_EQ(ShownName(), "SettingsScreen");
    Frames(30); // past the fade
    // White pixels in the corner where the read-out goes (image rows from the top).
    auto cornerText = [&] {
        std::vector<unsigned char> rgba;
        EXPECT_TRUE(renderer->Capture(w, h, rgba));
        int n = 0;
        for (int y = h - 70; y < h; ++y)
            for (int x = 0; x < 110; ++x) {
                const unsigned char* px = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
                n += px[0] > 200 && px[1] > 200 && px[2] > 200;
            }
        return n;
    };
    EXPECT_EQ(cornerText(), 0) << "no read-out yet";
    Picture("settings.png");
    Click("FrameStats/Toggle");
    Frames(2);
    EXPECT_GT(cornerText(), 50) << "the read-out is drawn";
    Picture("settings-frame-stats.png");
    Click("FrameStats/Toggle");
    Frames(2);
    EXPECT_EQ(cornerText(), 0);

    Click("ResetProgress");
    Frames(10);
    Picture("settings-confirm.png");
    Click("Confirm/Cancel");
    EXPECT_EQ(ShownName(), "SettingsScreen");
}

// The screens around the levels as drawn: the first-run hint's ghost finger over the first level,
// the level select with open, next and locked tiles, the result screen's earned marks and
// "New best!", and the ending. Each is within the draw-call budget and shows its gold.
TEST_F(GpuGameFlow, TheHintTheLevelSelectTheMarksAndTheEndingAreDrawn) {
    std::vector<unsigned char> rgba;
    // Gold pixels (the marks' and the finger's #ffd23f or white) inside the element at `path`.
    auto goldIn = [&](std::string_view path) {
        const Rect r = Shown()->GetTransform().Find(path)->GetEntity().GetComponent<UiRect>()->ScreenRect();
        int n = 0;
        for (int y = std::max(0, int(r.min.y)); y < std::min(h, int(r.Max().y)); ++y)
            for (int x = std::max(0, int(r.min.x)); x < std::min(w, int(r.Max().x)); ++x) {
                const unsigned char* px = &rgba[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4];
                n += px[0] > 200 && px[1] > 170 && px[2] < 120;
            }
        return n;
    };
    StartFromMenu();
    Frames(50); // the finger well into its pull
    ASSERT_TRUE(renderer->Capture(w, h, rgba));
    Picture("levels-1-hint.png");
    ASSERT_TRUE(Shown()->GetTransform().Find("AimHint")->GetEntity().ActiveInHierarchy());
    EXPECT_GT(goldIn("AimHint/Line"), 100) << "the hint's line of text";

    ASSERT_TRUE(saves->SetInt("levels/Level01/best-time-ms", 9000));
    ASSERT_TRUE(saves->SetInt("levels/Level01/grade", 1));
    Controller()->OnWinTheGame.Raise(); // quicker and with more marks than the record
    ASSERT_TRUE(Until([&] { return ShownName() == "ResultScreen"; }, 600));
    Frames(20);
    ASSERT_TRUE(renderer->Capture(w, h, rgba));
    Picture("levels-2-result.png");
    EXPECT_GT(goldIn("Grade/Mark3"), 100) << "an earned mark is drawn in gold";
    EXPECT_GT(goldIn("NewBest"), 1000) << "the new-best badge";

    ScreensManager::Instance()->ShowScreen<MainMenuScreen>();
    Frames(20);
    Click("Levels");
    Frames(20);
    ASSERT_TRUE(renderer->Capture(w, h, rgba));
    Picture("levels-3-select.png");
    EXPECT_GT(goldIn("Grid/Cell1/Marks/Mark1"), 100) << "level 1's best marks";
    EXPECT_EQ(goldIn("Grid/Cell3/Marks/Mark1"), 0) << "locked: no marks";

    ASSERT_TRUE(saves->SetInt(Tags::SaveKeys::LevelsCompletedCount, LevelCount() - 1));
    Click("Back");
    Click("Start"); // the menu's backdrop went with the first level; the buttons are there
    WaitForBattle();
    Controller()->OnWinTheGame.Raise();
    ASSERT_TRUE(Until([&] { return ShownName() == "ResultScreen"; }, 600));
    Click("Next");
    ASSERT_EQ(ShownName(), "EndingScreen");
    Frames(30);
    ASSERT_TRUE(renderer->Capture(w, h, rgba));
    Picture("levels-4-ending.png");
    EXPECT_GT(goldIn("Star"), 1000);
}

// Near the far wall the follow camera looks on well past it. The ground runs on to the screen's
// edges there instead of the empty clear colour, in a level nobody authored for it: a pack level
// of another size, place and floor height (a narrow arena at x 40, its floor 3 m up). The clear
// colour's share of a frame is what changes when the same frame is drawn again with the camera
// clearing to another colour.
TEST_F(GpuGameFlow, NearTheFarWallTheGroundRunsOnToTheEdgesOfTheScreen) {
    auto voidShare = [&] {
        Camera* cam = Camera::Main();
        EXPECT_NE(cam, nullptr);
        if (!cam) return 1.0f;
        std::vector<unsigned char> drawn, recleared;
        renderer->World()->Render();
        EXPECT_TRUE(renderer->Capture(w, h, drawn));
        const Color kept = cam->clearColor;
        cam->clearColor = Color(1, 0, 1, 1);
        renderer->World()->Render();
        EXPECT_TRUE(renderer->Capture(w, h, recleared));
        cam->clearColor = kept;
        if (drawn.size() != recleared.size() || drawn.empty()) return 1.0f;
        int changed = 0;
        for (size_t i = 0; i < drawn.size(); i += 4)
            changed += std::abs(drawn[i] - recleared[i]) + std::abs(drawn[i + 1] - recleared[i + 1]) +
                           std::abs(drawn[i + 2] - recleared[i + 2]) > 60;
        return static_cast<float>(changed) / static_cast<float>(w * h);
    };
    OnlyLevel("apron", "Offset");
    StartFromMenu();
    Entity* apronEntity = engine.FindEntity("GroundApron");
    ASSERT_NE(apronEntity, nullptr);
    const GroundApron& apron = *apronEntity->GetComponent<GroundApron>();
    ASSERT_TRUE(apron.HasArena());
    EXPECT_FLOAT_EQ(apron.FloorHeight(), 3) << "the floor's top, not the world's zero";
    const float x = (apron.ArenaMin().x + apron.ArenaMax().x) * 0.5f, farZ = apron.ArenaMax().y;
    for (int dash = 0; dash < 3 && ThePlayer().GetTransform().Position().z < farZ - 5; ++dash)
        DashTowards(Vec3(x, 0, farZ - 3), 0);
    ASSERT_GT(ThePlayer().GetTransform().Position().z, farZ - 5) << "the player reached the far wall";
    ASSERT_TRUE(ThePlayer().GetHealthComponent()->IsAlive());
    Frames(45); // the camera catches up
    Picture("far-wall.png");
    EXPECT_LT(voidShare(), 0.01f) << "the clear colour shows past the far wall";
    // The same view without the ground past the walls: the measure sees the void it covers.
    apronEntity->SetActive(false);
    EXPECT_GT(voidShare(), 0.2f);
    apronEntity->SetActive(true);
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
