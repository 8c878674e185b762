// The game's own scenes drawn through the post pass at phone size (540×960), under the offscreen
// driver: the slow-motion grade as a person sees it, and the draw-call budget of every built-in
// level with every effect on. Set STILLBLADE_SAVE_PNG to a folder to keep the pictures.
#include "app/CommandLine.h"
#include "app/GameApp.h"
#include "app/GameFrameRenderer.h"
#include "app/PngWriter.h"
#include "core/SaveKeys.h"
#include "flow/GameFlowFixture.h"
#include "platform/input/Screen.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/GlShader.h"
#include "platform/render/RenderSettings.h"
#include "platform/window/GlWindow.h"
#include "presentation/TimeScaleEase.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace sb::flowtest {
namespace {

struct FrameColour {
    double saturation = 0; // mean HSV saturation, 0..1
    double blueOverRed = 0; // mean (b - r), 0..255
};

FrameColour Measure(const std::vector<unsigned char>& rgba) {
    FrameColour m;
    const size_t n = rgba.size() / 4;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        const int r = rgba[i], g = rgba[i + 1], b = rgba[i + 2];
        const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
        m.saturation += hi > 0 ? double(hi - lo) / hi : 0;
        m.blueOverRed += b - r;
    }
    m.saturation /= double(n);
    m.blueOverRed /= double(n);
    return m;
}

class GpuLook : public GameFlow {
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
    }
    ~GpuLook() override {
        engineOwner.reset(); // the engine's systems call into the renderer until it goes
        renderer.reset();
    }
    std::vector<unsigned char> Capture(const char* name) {
        std::vector<unsigned char> rgba;
        EXPECT_TRUE(renderer->Capture(w, h, rgba));
        if (const char* dir = std::getenv("STILLBLADE_SAVE_PNG")) WritePngFile(std::string(dir) + "/" + name, w, h, rgba);
        return rgba;
    }
    // Steps `n` frames; the grade never moves more per frame than its ease allows.
    void FramesEasing(int n) {
        const float maxStep = (1.0f / 60) / engine.GetAssets().Data<RenderSettings>("data/RenderSettings").gradeEaseSeconds;
        for (int i = 0; i < n; ++i) {
            const float before = renderer->World()->GradeAmount();
            engine.Step(1.0 / 60);
            EXPECT_LE(std::abs(renderer->World()->GradeAmount() - before), maxStep + 1e-5f) << "the grade stepped";
        }
    }

    std::unique_ptr<GlWindow> window;
    std::unique_ptr<GameFrameRenderer> renderer;
    int w = 0, h = 0;
};

// The practice arena held still and at full speed, through the game's own time path: the same
// frame is clearly less saturated and bluer at 0.1, eases there and back, and lifts again.
TEST_F(GpuLook, SlowMotionCoolsAndDesaturatesTheFrameAndLiftsAsTimeReturns) {
    CommandLine practice;
    practice.scene = "TestArena";
    LoadStartScenes(engine, practice);
    Frames(90); // the player lands; the arena waits in slow motion for the first pull
    ASSERT_TRUE(renderer->World()->PostActive());
    TimeScaleEase* ease = TimeScaleEase::Instance();
    ASSERT_NE(ease, nullptr);

    ease->Finish();
    TimeScaleEase::Apply(1); // as a dash's start does: at once
    FramesEasing(30);
    EXPECT_EQ(renderer->World()->GradeAmount(), 0);
    const FrameColour full = Measure(Capture("look-full-speed.png"));

    ease->Begin(0.1f, 0.2f); // as the end of a dash does: eased
    FramesEasing(30);
    EXPECT_EQ(renderer->World()->GradeAmount(), 1);
    const FrameColour slow = Measure(Capture("look-slow-motion.png"));
    EXPECT_LT(slow.saturation, full.saturation * 0.8) << "saturation " << slow.saturation << " slowed, " << full.saturation << " at full speed";
    EXPECT_GT(slow.blueOverRed, full.blueOverRed + 5) << "cooler in slow motion";

    ease->Finish();
    TimeScaleEase::Apply(1);
    FramesEasing(30);
    const FrameColour back = Measure(Capture("look-lifted.png"));
    EXPECT_NEAR(back.saturation, full.saturation, full.saturation * 0.05) << "the grade lifts all the way";
}

// Every built-in level at its start and through a dash at the nearest enemy, with the post pass
// and everything else on, stays within 40 draw calls a frame (world, post, UI and overlay).
class GpuLookLevels : public GpuLook, public ::testing::WithParamInterface<int> {};

TEST_P(GpuLookLevels, EveryFrameStaysWithinTheDrawCallBudgetWithEveryEffectOn) {
    const int level = GetParam();
    if (level == 0) EXPECT_LE(LevelCount(), 8) << "more levels than this test's range covers";
    if (level >= LevelCount()) GTEST_SKIP() << "the build has " << LevelCount() << " levels";
    saves->SetInt(Tags::SaveKeys::LevelsCompletedCount, level);
    GameFlow::SetUp();
    StartFromMenu();
    ASSERT_TRUE(renderer->World()->PostActive());
    EXPECT_EQ(renderer->World()->LastFrame().postDraws, 4);
    int most = RenderStats::lastFrameDrawCalls;
    const std::string picture = "look-level-" + std::to_string(level + 1);
    Capture((picture + "-start.png").c_str());
    const IEnemy* nearest = nullptr;
    float best = 1e30f;
    for (const auto& e : CurrentLevel()->Enemies())
        if (e && e->IsAlive()) {
            const float d = glm::length(e->Transform().Position() - ThePlayer().GetTransform().Position());
            if (d < best) best = d, nearest = e.Get();
        }
    ASSERT_NE(nearest, nullptr);
    const Vec3 target = nearest->Transform().Position();
    const Vec2 start(Screen::Width() * 0.5f, Screen::Height() * 0.5f);
    const Vec3 from = ThePlayer().GetTransform().Position();
    const Vec2 d = glm::normalize(Vec2(target.x - from.x, target.z - from.z));
    Pointer::Press(start);
    for (int i = 0; i < 6; ++i) {
        engine.Step(1.0 / 60);
        if (i == 1) Pointer::Move(start - d * 250.0f);
        most = std::max(most, RenderStats::lastFrameDrawCalls);
    }
    Pointer::Release();
    for (int i = 0; i < 90; ++i) {
        engine.Step(1.0 / 60);
        most = std::max(most, RenderStats::lastFrameDrawCalls);
        if (i == 8) Capture((picture + "-dash.png").c_str());
    }
    std::printf("%s: at most %d draw calls a frame\n", CurrentLevel()->GetEntity().Name().c_str(), most);
    EXPECT_LE(most, 40) << "level " << level + 1;
}

INSTANTIATE_TEST_SUITE_P(GpuBuiltIn, GpuLookLevels, ::testing::Range(0, 8));

} // namespace
} // namespace sb::flowtest
