#include "app/GameFrameRenderer.h"
#include "app/PngWriter.h"
#include "app/bot/AutoPlayer.h"
#include "core/SaveKeys.h"
#include "effects/EffectsManager.h"
#include "flow/GameFlowFixture.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/render/GlShader.h"
#include "platform/window/GlWindow.h"

#include <cstdlib>
#include <set>

namespace sb::flowtest {
namespace {

// The busiest levels drawn with every effect of the juice on, played by the bot: the draw calls
// stay within the budget in every frame, whatever is going off. Set STILLBLADE_SAVE_PNG to a
// folder to keep the frame after each kind of effect first goes off.
class GpuJuice : public GameFlow {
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
    ~GpuJuice() override {
        engineOwner.reset();
        renderer.reset();
    }
    std::unique_ptr<GlWindow> window;
    std::unique_ptr<GameFrameRenderer> renderer;
    int w = 0, h = 0;
};

TEST_F(GpuJuice, TheBusiestLevelsStayWithinTheDrawCallBudgetWithEveryEffectOn) {
    // Straight to the seventh level: the mixed ones have every kind of enemy, bombs and hazards.
    ASSERT_TRUE(saves->SetInt(Tags::SaveKeys::LevelsCompletedCount, 6));
    ASSERT_TRUE(Until([&] { return EffectsManager::Instance() != nullptr; }, 5));
    std::set<std::string> seen;
    std::vector<std::string> fresh;
    Subscription watch = EffectsManager::Instance()->OnEffectPlayed.Listen([&](ParticleSystem& ps) {
        if (seen.insert(ps.GetEntity().Name()).second) fresh.push_back(ps.GetEntity().Name());
    });
    const char* dir = std::getenv("STILLBLADE_SAVE_PNG");
    AutoPlayer bot(engine);
    int worst = 0, drawn = 0;
    std::vector<unsigned char> rgba;
    for (int f = 0; f < 60 * 40 && LevelManager::CompletedLevelsCount() < 8; ++f) {
        bot.Step();
        engine.Step(1.0 / 60);
        if (log.Count(EventKeys::GameLevelStarted) == 0) continue;
        ++drawn;
        worst = std::max(worst, RenderStats::lastFrameDrawCalls);
        if (dir && !fresh.empty()) {
            for (int k = 0; k < 3; ++k) engine.Step(1.0 / 60); // a few frames in, the effect has spread
            if (renderer->Capture(w, h, rgba))
                WritePngFile(std::string(dir) + "/juice-" + std::to_string(f) + "-" + fresh.front() + ".png", w, h, rgba);
            fresh.clear();
        }
    }
    EXPECT_GT(drawn, 600);
    EXPECT_LE(worst, 40) << "the most draw calls in a frame";
    EXPECT_TRUE(seen.count("KillBurst") && seen.count("Telegraph") && seen.count("SlashRibbon")) << "juice seen: " << seen.size();
    std::printf("juice: %d frames drawn, at most %d draw calls; effects seen:", drawn, worst);
    for (const std::string& s : seen) std::printf(" %s", s.c_str());
    std::printf("\n");
}

} // namespace
} // namespace sb::flowtest
