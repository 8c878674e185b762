// The renderer's look without a GPU: the slow-motion grade's easing, the render settings' data,
// and the emissive strengths as the frame lists carry them.
#include "app/GameFrameRenderer.h"
#include "core/PlayerSettings.h"
#include "core/SettingsKeys.h"
#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SaveStore.h"
#include "platform/Services.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleRenderer.h"
#include "platform/render/PostGrade.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/ui/FrameStatsOverlay.h"

#include <gtest/gtest.h>

#include <functional>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unistd.h>

namespace sb {
namespace {

// The amount runs in a straight line from 0 at full speed to 1 at the slow scale, and is held at
// both ends. Scale 0.55 lies halfway between 1 and 0.1, (1 - 0.55) / (1 - 0.1) = 0.5. Faster than
// normal counts as normal, and a scale that is not a number gives 0, so it can't spread into the
// colours.
TEST(PostGrade, TheTimeScaleSetsHowFarTheFrameIsGraded) {
    const RenderSettings s; // full slow motion at 0.1
    struct Case {
        float scale, amount;
    } cases[] = {{1, 0}, {2, 0}, {0.1f, 1}, {0.05f, 1}, {0, 1}, {0.55f, 0.5f}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases) EXPECT_NEAR(PostGrade::TargetFor(c.scale, s), c.amount, 1e-5f) << "scale " << c.scale;
    // Strictly more graded as time slows, all the way.
    float previous = -1;
    // `previous` starts at -1, below the range, so the first amount, 0, passes.
    for (float scale = 1; scale >= 0.1f; scale -= 0.05f) {
        const float a = PostGrade::TargetFor(scale, s);
        EXPECT_GE(a, previous) << scale;
        previous = a;
    }
}

// The game steps the scale straight back to 1 when a dash starts; the grade must still fade.
TEST(PostGrade, FollowsAJumpingScaleWithoutEverSteppingAndLandsOnIt) {
    RenderSettings s;
    s.gradeEaseSeconds = 0.2f;
    PostGrade grade;
    // Snap sets the amount at once, without easing, so the fade below starts from a known 0.
    grade.Snap(1, s);
    EXPECT_EQ(grade.Amount(), 0);
    const float dt = 1.0f / 60;
    // The largest change one frame may make: (1/60) / 0.2 is about 0.083 of the whole range. The
    // 1e-6 leaves room for float rounding.
    const float maxStep = dt / s.gradeEaseSeconds + 1e-6f;
    // The same grade goes up from 0 to 1 and then back to 0, with no Snap between, so both
    // directions of the fade are covered.
    for (const float scale : {0.1f, 1.0f}) {
        const float target = PostGrade::TargetFor(scale, s);
        int frames = 0;
        // The exact comparison ends only if Follow lands on the target instead of creeping towards
        // it. The limit of 100 frames turns an endless approach into a failure, not a hang.
        while (grade.Amount() != target && frames < 100) {
            const float before = grade.Amount();
            grade.Follow(scale, dt, s);
            EXPECT_LE(std::fabs(grade.Amount() - before), maxStep) << "towards scale " << scale << ", frame " << frames;
            ++frames;
        }
        EXPECT_EQ(grade.Amount(), target);
        // A whole change takes gradeEaseSeconds of real time (give or take the float sum's last frame).
        EXPECT_GE(frames, 12);
        EXPECT_LE(frames, 13);
    }
    // The loop left the amount at 0 while scale 0.1 asks for 1. An infinite step merely clamped to
    // the target would land on 1, so staying at 0 shows the step was refused.
    grade.Follow(0.1f, std::numeric_limits<float>::infinity(), s);
    EXPECT_EQ(grade.Amount(), 0) << "a broken frame time moves nothing";
}

TEST(PostGrade, SlowMotionCoolsAndDesaturatesAndFullSpeedLeavesTheBaseGrade) {
    const RenderSettings s;
    PostGrade grade;
    grade.Snap(1, s);
    EXPECT_FLOAT_EQ(grade.Saturation(s), s.saturation);
    EXPECT_EQ(grade.Tint(s), Vec3(1));
    // At the slow scale the amount is exactly 1, so the result must be the slow saturation itself
    // and not a blend.
    grade.Snap(0.1f, s);
    EXPECT_FLOAT_EQ(grade.Saturation(s), s.slowSaturation);
    EXPECT_LT(grade.Saturation(s), s.saturation);
    const Vec3 tint = grade.Tint(s);
    EXPECT_GT(tint.z, tint.x) << "cooler: more blue than red";
}

// An assets folder of the game's project file and whatever a test writes.
class TempAssets : public ::testing::Test {
protected:
    // `root` is declared further down but already has its value here, since member initialisers
    // run before the constructor's body. The overwrite option keeps a leftover folder of the same
    // name from making the copy throw.
    TempAssets() {
        std::filesystem::create_directories(root);
        std::filesystem::copy_file(std::filesystem::path(STILLBLADE_ASSETS_DIR) / "project.json", root / "project.json",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // An ofstream doesn't create folders, so the parent comes first. The temporary stream closes
    // at the end of its statement, so the text is on disk before a test starts an engine on it.
    void Write(const std::string& relative, const std::string& text) {
        std::filesystem::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << text;
    }
    // Runs after the test body's locals are gone, so the global store pointer is cleared here as
    // well, even when a body ends early.
    ~TempAssets() override {
        Services::SetSaveStore(nullptr);
        std::filesystem::remove_all(root);
    }
    // The process id and the test's name keep tests running side by side out of each other's
    // folder.
    std::filesystem::path root = std::filesystem::temp_directory_path() /
                                 ("stillblade-look-" + std::to_string(::getpid()) + "-" +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

TEST_F(TempAssets, TheBuiltInRenderSettingsLoadAndABrokenFileSaysWhereAndDrawsTheBuiltInLook) {
    {
        // The inner scope ends this engine before the second one starts on the temporary folder.
        Engine engine(Engine::Options{STILLBLADE_ASSETS_DIR, nullptr});
        const RenderSettings& s = engine.GetAssets().Data<RenderSettings>("data/RenderSettings");
        EXPECT_GT(s.bloomIntensity, 0);
        EXPECT_LT(s.slowSaturation, s.saturation);
    }
    Write("data/RenderSettings.json", R"({"type": "RenderSettings", "bloomThreshold": -3})");
    // Has to exist before the engine and the renderer start, or the errors they log while loading
    // would be missed.
    LogCapture capture;
    Engine engine(Engine::Options{root, nullptr});
    GameFrameRenderer renderer;
    renderer.Attach(engine);
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "RenderSettings")) << "names the file";
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "bloomThreshold")) << "names the field";
    // Fatal, because the next line reads through the pointer.
    ASSERT_NE(renderer.World()->Settings(), nullptr) << "drawn with the built-in look, not without one";
    EXPECT_EQ(renderer.World()->Settings()->bloomThreshold, RenderSettings().bloomThreshold);
}

// The player's settings that change the picture: each is read from the save when the renderer
// starts, applies the moment it changes, and the next start keeps it.
TEST_F(TempAssets, TheRendersSettingsComeFromTheSaveApplyAtOnceAndAreKept) {
    Write("data/RenderSettings.json", R"({"type": "RenderSettings"})");
    struct Row {
        Setting setting;
        const char* what;
        std::function<bool(const GameFrameRenderer&)> on; // the picture follows the setting
    };
    // `on` is true when the setting is in force. Reduced motion switches the slow-motion grade
    // off, so that row negates SlowGrade.
    const Row rows[] = {
        {Setting::ReduceEffects, "no post pass", [](const GameFrameRenderer& r) { return r.World()->ReduceEffects(); }},
        {Setting::ReduceMotion, "no grade sweep", [](const GameFrameRenderer& r) { return !r.World()->SlowGrade(); }},
        {Setting::ShowFrameStats, "frame read-out", [](const GameFrameRenderer& r) { return r.Overlay()->Visible(); }},
    };
    // Outlives the engines of both starts, so it is what carries a value from the first to the
    // second. Each row looks at its own key and leaves it at 0.
    SaveStore saves(root / "save");
    Services::SetSaveStore(&saves);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        {
            Engine engine(Engine::Options{root, nullptr});
            GameFrameRenderer renderer;
            renderer.Attach(engine);
            EXPECT_FALSE(row.on(renderer)) << "a save without the key: off";
            // Set after Attach, so the renderer has to follow the change while it runs, not just
            // read it at the start.
            PlayerSettings::Set(row.setting, 1);
            EXPECT_TRUE(row.on(renderer));
            EXPECT_EQ(saves.GetInt(PlayerSettings::Key(row.setting)), 1);
        }
        {
            Engine engine(Engine::Options{root, nullptr});
            GameFrameRenderer renderer;
            renderer.Attach(engine);
            EXPECT_TRUE(row.on(renderer)) << "the next start keeps it";
            PlayerSettings::Set(row.setting, 0);
            EXPECT_FALSE(row.on(renderer));
        }
    }
    // `saves` is a local, so the global pointer must be dropped before it goes out of scope.
    Services::SetSaveStore(nullptr);
}

TEST(RenderFrame, EmissiveStrengthsReachTheDrawListsAndPlainMaterialsStayAsTheyWere) {
    Engine engine;
    engine.CreateEntity("Cam").AddComponent<Camera>().GetTransform().SetPosition({0, 0, -10});
    auto& plain = engine.CreateEntity("Plain").AddComponent<MeshRenderer>();
    plain.color = {0.2f, 0.4f, 0.6f, 0.3f}; // an alpha that means nothing to an opaque mesh
    auto& glowing = engine.CreateEntity("Glow").AddComponent<MeshRenderer>();
    glowing.mesh = PrimitiveType::Sphere;
    glowing.color = {1, 0.5f, 0.25f, 1};
    glowing.emissive = 2;
    auto& sprite = engine.CreateEntity("Sprite").AddComponent<SpriteRenderer>();
    sprite.color = {0.5f, 0.25f, 1, 0.5f};
    sprite.emissive = 1;
    GlRenderer renderer;
    renderer.SetTarget(64, 64);
    // Fills the lists without a window or GL context, so the test reads the data and no pixels.
    renderer.BuildFrame();
    const FrameLists& lists = renderer.Lists();
    // The instances are kept per primitive shape, and a mesh renderer left at its default lands
    // among the boxes. `at` throws on an empty list where [] would read past its end.
    const MeshInstance& p = lists.instances[static_cast<size_t>(PrimitiveType::Box)].at(0);
    EXPECT_EQ(p.color, Color(0.2f, 0.4f, 0.6f, 0)) << "not emissive, whatever its alpha said";
    const MeshInstance& g = lists.instances[static_cast<size_t>(PrimitiveType::Sphere)].at(0);
    // For an opaque mesh the fourth component carries the emissive strength, here 2, and the
    // colour itself stays unscaled.
    EXPECT_EQ(g.color, Color(1, 0.5f, 0.25f, 2));
    ASSERT_FALSE(lists.spriteVertices.empty());
    // Sprites need their alpha, so the strength goes into the colour: with emissive 1 each channel
    // doubles, (0.5, 0.25, 1) to (1, 0.5, 2). The 2 also shows that nothing clamps at 1.
    EXPECT_EQ(lists.spriteVertices[0].color, Color(1, 0.5f, 2, 0.5f)) << "× (1 + emissive), alpha kept";
}

} // namespace
} // namespace sb
