// Renders small known scenes into a hidden offscreen window and reads the pixels back. Needs a GL
// 3.3 context (EGL + Mesa is enough); without one every test here skips and says why.
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderShaders.h"
#include "platform/render/Screenshot.h"
#include "platform/render/SpriteMask.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/window/GlWindow.h"
#include "core/AllocationCounting.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace sb {
namespace {

// One side of the window, of the render target and of the pixel buffer alike, so a frame is 64 ×
// 64 × 4 = 16384 bytes. The coordinates worked out in the tests below assume it.
constexpr int kSize = 64;
// As bytes this is 25.5, 51 and 76.5, which IsClear writes out as 26, 51 and 77. Change the two
// together, or background checks fail on a correct picture.
const Color kClear{0.1f, 0.2f, 0.3f, 1};

struct Pixel {
    int r, g, b;
    int Sum() const { return r + g + b; }
};

// Each test gets a fresh Engine with its own GlRenderer, while the window and its GL context carry
// over from test to test. A test builds a scene with the Make helpers, calls Frame, then reads
// colours with At.
class GpuRender : public ::testing::Test {
protected:
    // One window for the whole program, never closed: closing it unloads the GL driver, whose
    // own start-up allocations then read as leaks to the sanitizers. It is also much faster.
    static GlWindow* SharedWindow(std::string& error) {
        // Static, so a test that runs long after the failed creation can still give the reason
        // when it skips.
        static std::string firstError;
        // The lambda runs on the first call only. If creation fails, the null pointer is kept as
        // well, so later tests skip at once and do not try again.
        static GlWindow* window = [] {
            auto w = GlWindow::Create({.title = "gpu test", .width = kSize, .height = kSize, .hidden = true,
                                       .resizable = false, .highDpi = false, .vsync = false, .videoDriver = "offscreen"},
                                      firstError);
            // Gives up ownership on purpose: with no unique_ptr left, nothing destroys the window
            // at exit.
            return w.release();
        }();
        error = firstError;
        return window;
    }

    void SetUp() override {
        std::string error;
        window_ = SharedWindow(error);
        // A skip in SetUp keeps the test body from running, but TearDown still runs. That is
        // harmless, as engine_ is still null there.
        if (!window_) GTEST_SKIP() << "no GL context for GPU tests: " << error;
        // The context is shared and one test below detaches it, so it is bound again here before
        // any renderer is made.
        window_->MakeCurrent();
        int w = 0, h = 0;
        window_->DrawableSize(w, h);
        // ToPixel and At work from kSize, not from the real drawable, so any other size would make
        // them look at the wrong pixels.
        if (w != kSize || h != kSize) GTEST_SKIP() << "the offscreen drawable is " << w << "x" << h << ", not " << kSize;
        engine_ = std::make_unique<Engine>();
        // The engine owns the renderer; this pointer is good only until TearDown resets engine_.
        renderer_ = &engine_->AddSystem<GlRenderer>();
        renderer_->SetTarget(kSize, kSize);
    }
    // The engine goes first, while the shared window and its context still exist.
    void TearDown() override { engine_.reset(); }

    // An orthographic camera at z = -10 looking along +z, 4 units tall.
    Camera& MakeCamera(float orthographicSize = 2) {
        Entity& e = engine_->CreateEntity("Camera");
        e.GetTransform().SetPosition({0, 0, -10});
        auto& cam = e.AddComponent<Camera>();
        cam.orthographic = true;
        // Half the height of the view: 2 shows 4 units over 64 pixels, so one unit is 16 pixels.
        cam.orthographicSize = orthographicSize;
        cam.clearColor = kClear;
        return cam;
    }
    // The light's direction comes from its entity's rotation. The grey ambient keeps shadowed and
    // averted surfaces above black, which the shadow test relies on.
    Light& MakeLight(Vec3 eulerDegrees) {
        Entity& e = engine_->CreateEntity("Sun");
        e.GetTransform().SetEulerAngles(eulerDegrees);
        auto& light = e.AddComponent<Light>();
        light.color = Color(1);
        light.ambient = Color(0.2f, 0.2f, 0.2f, 1);
        return light;
    }
    // Hands back the renderer so a test can change colour, shadow casting or glow after creation.
    // In a scene without a light, the white default shows as nearly pure white, which several
    // tests use to tell a box from the background.
    MeshRenderer& MakeMesh(PrimitiveType type, Vec3 position, Vec3 scale = Vec3(1), Vec3 euler = Vec3(0)) {
        Entity& e = engine_->CreateEntity("Mesh");
        e.GetTransform().SetPosition(position);
        e.GetTransform().SetEulerAngles(euler);
        e.GetTransform().SetLocalScale(scale);
        auto& m = e.AddComponent<MeshRenderer>();
        m.mesh = type;
        m.color = Color(1, 1, 1, 1);
        return m;
    }

    // One engine step draws the scene, and the pixels are read back straight after it. The
    // renderer's counters read after this call therefore belong to the same frame as pixels_.
    void Frame() {
        engine_->Step();
        ASSERT_TRUE(ReadPixels(kSize, kSize, pixels_));
        // The file is named after the test alone, so a test that calls Frame several times writes
        // to the same path each time.
        if (const char* dir = std::getenv("STILLBLADE_SCREENSHOTS")) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            WritePng(std::string(dir) + "/" + info->name() + ".png", kSize, kSize, pixels_);
        }
    }
    // x right, y up from the bottom edge, as GL stores rows.
    Pixel At(int x, int y) const {
        // Four bytes a pixel, row by row: At(32, 32) starts at byte (32 × 64 + 32) × 4 = 8320.
        // Both coordinates must lie in 0..63, as nothing checks them here.
        const size_t i = (static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 4;
        return {pixels_[i], pixels_[i + 1], pixels_[i + 2]};
    }
    // World point on the z = 0 plane to its pixel under MakeCamera(size).
    static int ToPixel(float world, float orthographicSize = 2) {
        // With the default size, -1 gives (-0.25 + 0.5) × 64 = 16, 0 gives 32 and 1 gives 48. The
        // view is square, so the same sum serves x and y. The upper edge, 2, gives 64, one past
        // the last pixel. Pass the same size as to MakeCamera.
        return static_cast<int>((world / (2 * orthographicSize) + 0.5f) * kSize);
    }
    // The slack of 2 covers rounding of the half values and small losses on the way through the
    // post pass.
    bool IsClear(Pixel p) const {
        return std::abs(p.r - 26) <= 2 && std::abs(p.g - 51) <= 2 && std::abs(p.b - 77) <= 2;
    }

    GlWindow* window_ = nullptr;
    std::unique_ptr<Engine> engine_;
    GlRenderer* renderer_ = nullptr;
    // RGBA bytes of the latest Frame, bottom row first. The next Frame overwrites them, so a test
    // that compares two frames must copy the first.
    std::vector<unsigned char> pixels_;
};

TEST_F(GpuRender, LitBoxShowsItsLitFaceBrighterOverTheClearColour) {
    MakeCamera();
    // Light travelling right and forward: the box's left face (turned 45° about y) meets it head
    // on, the right face edge-on.
    MakeLight({0, 45, 0});
    MakeMesh(PrimitiveType::Box, {0, 0, 0}, Vec3(1.4f), {0, 45, 0}).color = Color(0.8f, 0.8f, 0.8f, 1);
    Frame();
    // Turned by 45°, the box is 1.4 × √2 ≈ 1.98 wide on screen, with its near edge at pixel 32.
    // Columns 25 and 38 lie well inside the left and the right face.
    const Pixel left = At(ToPixel(-0.4f), ToPixel(0)), right = At(ToPixel(0.4f), ToPixel(0));
    EXPECT_FALSE(IsClear(left));
    EXPECT_FALSE(IsClear(right));
    EXPECT_GT(left.Sum(), right.Sum() + 150) << "lit face " << left.Sum() << ", other face " << right.Sum();
    // The four corners, one pixel in, and a point at row 57 above the box, whose top edge is at
    // 0.7, about row 43.
    for (auto [x, y] : {std::pair{1, 1}, {kSize - 2, 1}, {1, kSize - 2}, {kSize - 2, kSize - 2}, {ToPixel(0), ToPixel(1.6f)}})
        EXPECT_TRUE(IsClear(At(x, y))) << "at " << x << "," << y;
}

TEST_F(GpuRender, WorldAxesLandWhereALeftHandedCameraShowsThem) {
    MakeCamera();
    MakeLight({50, 30, 0});
    struct Case {
        Vec3 position;
        const char* where;
    };
    // +x is right and +y is up on screen; +z goes away from the camera and shows no shift.
    const Case cases[] = {{{1, 1, 0}, "top right"}, {{-1, -1, 0}, "bottom left"}, {{1, -1, 3}, "bottom right, far"}};
    // A radius of 0.3 is nearly 5 pixels, so the pixel sampled at each centre is well clear of the
    // sphere's edge.
    for (const Case& c : cases) MakeMesh(PrimitiveType::Sphere, c.position, Vec3(0.6f));
    Frame();
    for (const Case& c : cases)
        EXPECT_FALSE(IsClear(At(ToPixel(c.position.x), ToPixel(c.position.y)))) << c.where;
    // Mirroring x would move the top right sphere here, and mirroring y the bottom left one, so
    // this check catches either axis being flipped alone.
    EXPECT_TRUE(IsClear(At(ToPixel(-1), ToPixel(1)))) << "top left stays empty";
}

TEST_F(GpuRender, ShadowDarkensTheGroundUnderABox) {
    // Looking straight down at a plane, sun straight down: the box's shadow falls under it and
    // is hidden by it, so the sun leans 40° towards +x and the shadow lands to the box's right.
    Camera& cam = MakeCamera(3);
    // Replaces the position set by MakeCamera. With the turn on the next line, world x still runs
    // right and world z runs up the screen.
    cam.GetTransform().SetPosition({0, 10, 0});
    cam.GetTransform().SetEulerAngles({90, 0, 0});
    // The right-hand rotation applies first: 90° about x turns the forward axis from +z to
    // straight down, then 40° about z tips it to about (0.64, -0.77, 0).
    MakeLight({0, 0, 0}).GetTransform().SetRotation(glm::angleAxis(glm::radians(40.0f), Vec3(0, 0, 1)) *
                                                    glm::angleAxis(glm::radians(90.0f), Vec3(1, 0, 0)));
    MakeMesh(PrimitiveType::Plane, {0, 0, 0}).castShadows = false;
    // The box stands on the ground from y = 0 to 2 and spans x from -1.5 to -0.5. Its shadow
    // reaches 2 × tan 40° ≈ 1.68 past the right side, to about x = 1.18.
    MakeMesh(PrimitiveType::Box, {-1, 1, 0}, Vec3(1, 2, 1));
    Frame();
    // The top of the box at x = -1; its shadow from x = -0.5 up to about +1.2; open ground beyond.
    const Pixel shadow = At(ToPixel(0.3f, 3), ToPixel(0, 3));
    // Column 58, against column 35 for the shadow sample. Both points are on the same plane, so
    // only the shadow can set them apart.
    const Pixel open = At(ToPixel(2.5f, 3), ToPixel(0, 3));
    EXPECT_LT(shadow.Sum() + 100, open.Sum()) << "shadowed " << shadow.Sum() << ", open " << open.Sum();
    EXPECT_GT(shadow.Sum(), 0) << "ambient still lights the shadow";
    EXPECT_EQ(renderer_->LastFrame().shadowDraws, 1) << "only the box casts";
}

TEST_F(GpuRender, DrawCallsDoNotGrowWithBoxesOfOneMesh) {
    MakeCamera(8);
    MakeLight({50, 30, 0});
    int drawsWith[2] = {};
    for (int round = 0; round < 2; ++round) {
        const int boxes = round == 0 ? 1 : 100;
        // The registry's own size is the loop counter, so the second round adds 99 boxes to the
        // one already there. The size before each addition also picks the grid cell: with 37 boxes
        // present, the next goes to x = 7 - 5 = 2, y = 3 - 5 = -2.
        while (RenderRegistry::Get().meshes.Size() < static_cast<size_t>(boxes))
            MakeMesh(PrimitiveType::Box, {static_cast<float>(RenderRegistry::Get().meshes.Size() % 10) - 5,
                                          static_cast<float>(RenderRegistry::Get().meshes.Size() / 10) - 5, 0},
                     Vec3(0.5f));
        Frame();
        drawsWith[round] = RenderStats::lastFrameDrawCalls;
        // Instances grow with the boxes even though draws do not, which shows the boxes were
        // batched and not dropped.
        EXPECT_EQ(renderer_->LastFrame().meshInstances, boxes);
    }
    EXPECT_EQ(drawsWith[0], 2) << "one shadow draw, one main draw";
    EXPECT_EQ(drawsWith[1], drawsWith[0]);
}

TEST_F(GpuRender, LinePutsPixelsAlongItsPointsOnly) {
    MakeCamera();
    Entity& e = engine_->CreateEntity("Line");
    auto& line = e.AddComponent<LineRenderer>();
    // An open path with one corner: along the bottom, then up the right side.
    line.points = {{-1.5f, -1, 0}, {1.5f, -1, 0}, {1.5f, 1, 0}};
    line.width = 0.3f;
    line.color = Color(1, 0, 0, 1);
    Frame();
    // Points on the centre line of both segments, where the line is 0.3 × 16 ≈ 5 pixels wide.
    for (Vec2 p : {Vec2{-1, -1}, Vec2{0, -1}, Vec2{1.5f, 0}, Vec2{1.5f, 0.8f}}) {
        const Pixel px = At(ToPixel(p.x), ToPixel(p.y));
        EXPECT_GT(px.r, 200) << "on the line at " << p.x << "," << p.y;
        EXPECT_LT(px.g, 30);
    }
    // The origin lies on the straight way from the last point back to the first, so a line wrongly
    // closed into a loop would colour it. The last point is 0.5 below the bottom segment, past its
    // half width of 0.15.
    for (Vec2 p : {Vec2{0, 0}, Vec2{-1, 1}, Vec2{0, -1.5f}}) EXPECT_TRUE(IsClear(At(ToPixel(p.x), ToPixel(p.y)))) << p.x << "," << p.y;
}

TEST_F(GpuRender, ParticlesDrawAsCameraFacingQuadsWithTheirBlend) {
    MakeCamera();
    struct Case {
        float x;
        ParticleBlend blend;
    };
    const Case cases[] = {{-1, ParticleBlend::Alpha}, {1, ParticleBlend::Additive}};
    for (const Case& c : cases) {
        Entity& e = engine_->CreateEntity("Fx");
        // Kept inactive while the components are added and set, so that the system starts with its
        // final burst, size and colour and not with the defaults.
        e.SetActive(false);
        e.GetTransform().SetPosition({c.x, 0, 0});
        auto& ps = e.AddComponent<ParticleSystem>();
        // No speed here and no shape radius below: the single particle stays on its entity, where
        // the test samples it.
        ps.startSpeed = 0;
        ps.startSize = 1;
        ps.rateOverTime = 0;
        ps.shape.radius = 0;
        ps.bursts = {{0, 1}};
        ps.startColor = Color(0, 1, 0, 1);
        e.AddComponent<ParticleRenderer>().blendMode = c.blend;
        e.SetActive(true);
    }
    engine_->Step();
    Frame();
    EXPECT_EQ(renderer_->LastFrame().particles, 2);
    EXPECT_EQ(renderer_->LastFrame().particleDraws, 2) << "one draw per blend mode";
    const Pixel alpha = At(ToPixel(-1), ToPixel(0)), additive = At(ToPixel(1), ToPixel(0));
    EXPECT_GT(alpha.g, 200);
    EXPECT_LT(alpha.b, 20) << "alpha blending covers the clear colour at the centre";
    EXPECT_GT(additive.g, 200);
    // The clear colour's blue is about 77. Adding green leaves it there, while an opaque alpha
    // blend replaces it.
    EXPECT_GT(additive.b, 60) << "additive keeps the clear colour's blue under the green";
    // The quads span -1.5 to -0.5 and 0.5 to 1.5, so the middle column shows background unless one
    // is drawn too large.
    EXPECT_TRUE(IsClear(At(ToPixel(0), ToPixel(0))));
}

TEST_F(GpuRender, SpriteMaskRevealsOnlyTheCoveredPartOfASprite) {
    Camera& cam = MakeCamera();
    cam.GetTransform().SetPosition({0, 10, 0});
    cam.GetTransform().SetEulerAngles({90, 0, 0}); // looking down: +z of the world is up on screen
    Entity& arrow = engine_->CreateEntity("Arrow");
    auto& sprite = arrow.AddComponent<SpriteRenderer>();
    sprite.size = {3, 3};
    sprite.maskInteraction = SpriteMaskInteraction::VisibleInsideMask;
    Entity& maskEntity = engine_->CreateEntity("Mask");
    maskEntity.GetTransform().SetPosition({0, 0, -1}); // covers the lower half
    // Centred on z = -1 and 1.5 tall, the mask spans z from -1.75 to -0.25. The sample at -1 is
    // inside it and the one at 1 is not.
    maskEntity.AddComponent<SpriteMask>().size = {3, 1.5f};
    Frame();
    EXPECT_FALSE(IsClear(At(ToPixel(0), ToPixel(-1)))) << "inside the mask";
    EXPECT_TRUE(IsClear(At(ToPixel(0), ToPixel(1)))) << "outside the mask";
    // Only the mask mode changes, and the two samples must swap. This also proves that the sprite
    // reaches both points, so the empty one above was empty because of the mask.
    sprite.maskInteraction = SpriteMaskInteraction::VisibleOutsideMask;
    Frame();
    EXPECT_TRUE(IsClear(At(ToPixel(0), ToPixel(-1))));
    EXPECT_FALSE(IsClear(At(ToPixel(0), ToPixel(1))));
}

TEST_F(GpuRender, UnusableCamerasAndMissingCamerasDrawNothingAndDoNotCrash) {
    MakeMesh(PrimitiveType::Box, {0, 0, 0});
    Frame(); // no camera at all: a black frame
    // The clear colour belongs to a camera, so without one the frame is black and not kClear.
    EXPECT_EQ(At(32, 32).Sum(), 0);
    EXPECT_EQ(renderer_->LastFrame().meshDraws, 0);
    Camera& cam = MakeCamera();
    using Break = void (*)(Camera&);
    // One defect each: a view of no height, an empty depth range, a perspective camera with no
    // field of view, and a perspective camera with its near plane at the eye.
    const Break broken[] = {[](Camera& c) { c.orthographicSize = 0; }, [](Camera& c) { c.farClip = c.nearClip; },
                            [](Camera& c) { c.orthographic = false, c.fieldOfView = 0; },
                            [](Camera& c) { c.orthographic = false, c.nearClip = 0; }};
    // Restoring each field first leaves exactly one defect per round. Otherwise the zero size of
    // the first case would still be there to spoil the second.
    for (Break breakIt : broken) {
        cam.orthographic = true;
        cam.orthographicSize = 2;
        cam.fieldOfView = 60;
        cam.nearClip = 0.3f;
        cam.farClip = 1000;
        breakIt(cam);
        Frame();
        // The bad camera is left out of the frame altogether, and with no camera the box is not
        // drawn either.
        EXPECT_EQ(renderer_->LastFrame().cameras, 0);
        EXPECT_EQ(renderer_->LastFrame().meshDraws, 0);
    }
    renderer_->SetTarget(0, 0); // minimised
    engine_->Step();
    EXPECT_EQ(RenderStats::lastFrameDrawCalls, 0);
}

TEST_F(GpuRender, WithoutACurrentContextDrawsNothingThenRecovers) {
    MakeCamera();
    MakeMesh(PrimitiveType::Box, {0, 0, 0});
    SDL_GL_MakeCurrent(window_->Native(), nullptr);
    // A bare step and not Frame, because reading pixels back needs a current context too.
    engine_->Step();
    EXPECT_EQ(RenderStats::lastFrameDrawCalls, 0);
    // Has to come before Frame. The same renderer must then draw normally, with nothing made anew
    // by the test.
    window_->MakeCurrent();
    Frame();
    EXPECT_EQ(renderer_->LastFrame().meshDraws, 1);
    EXPECT_FALSE(IsClear(At(32, 32)));
}

TEST_F(GpuRender, RebuildsAfterTheContextIsLost) {
    MakeCamera();
    MakeLight({0, 45, 0});
    MakeMesh(PrimitiveType::Box, {0, 0, 0});
    Frame();
    const Pixel before = At(32, 32);
    // The real context stays alive; the renderer merely drops what it holds, so the next frame has
    // to build it again.
    renderer_->ForgetGpuResources();
    Frame();
    const Pixel after = At(32, 32);
    // Scene and camera are unchanged, so the rebuilt resources must give exactly the same centre
    // pixel, without any slack.
    EXPECT_EQ(before.Sum(), after.Sum());
    EXPECT_TRUE(renderer_->Error().empty());
}

// Stands in for an overlay. It draws nothing but raises the shared draw counter itself, as a pass
// has to for its draws to show up in the frame's total, and it keeps the target it was given.
class CountingPass : public IRenderPass {
public:
    int draws = 0;
    FrameTarget seen;
    void Draw(const FrameTarget& target) override {
        ++draws;
        seen = target;
        ++RenderStats::drawCalls;
    }
};

TEST_F(GpuRender, OverlaysDrawAfterTheCamerasAndCountInTheFrame) {
    MakeCamera();
    // Without a shadow caster the box costs one draw, which leaves a total of exactly two with the
    // overlay.
    MakeMesh(PrimitiveType::Box, {0, 0, 0}).castShadows = false;
    CountingPass pass;
    renderer_->AddOverlayPass(&pass);
    renderer_->AddOverlayPass(&pass); // twice is once
    Frame();
    EXPECT_EQ(pass.draws, 1);
    EXPECT_EQ(pass.seen.width, kSize);
    EXPECT_EQ(RenderStats::lastFrameDrawCalls, 2) << "one box draw, one overlay draw";
    // The pass is a local that dies before TearDown destroys the renderer, so it is taken out
    // first. The next frame shows that it is no longer called.
    renderer_->RemoveOverlayPass(&pass);
    Frame();
    EXPECT_EQ(pass.draws, 1);
}

// Settings that change nothing but run the post pass: flat ambient, the plain rim, no grade,
// no bloom, no vignette.
void NeutralLook(RenderSettings& s) {
    s.groundAmbient = Color(1);
    s.rimColor = Color(1);
    s.rimStrength = 0.25f;
    s.saturation = 1;
    s.contrast = 1;
    s.vignetteStrength = 0;
    s.bloomIntensity = 0;
}

TEST_F(GpuRender, PostPassWithANeutralLookDrawsThePlainFrameAndCountsItsFourDraws) {
    MakeCamera();
    MakeLight({40, 20, 0});
    MakeMesh(PrimitiveType::Box, {0, 0, 0}, Vec3(1.5f), {30, 40, 0}).color = Color(0.8f, 0.5f, 0.3f, 1);
    Frame();
    // A copy, because the next Frame overwrites pixels_.
    const std::vector<unsigned char> plain = pixels_;
    const int plainDraws = RenderStats::lastFrameDrawCalls;
    RenderSettings neutral;
    NeutralLook(neutral);
    renderer_->Configure(&neutral);
    Frame();
    ASSERT_TRUE(renderer_->PostActive()) << "the offscreen target could not be made";
    EXPECT_EQ(renderer_->LastFrame().postDraws, 4);
    EXPECT_EQ(RenderStats::lastFrameDrawCalls, plainDraws + 4);
    // Only the box's outline may differ (it is antialiased now); everything else to a level.
    int differing = 0;
    // Counts pixels, not channels: the break leaves after the first channel that is off by more
    // than 2. Alpha is not compared.
    for (size_t i = 0; i < pixels_.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(pixels_[i + c] - plain[i + c]) > 2) {
                ++differing;
                break;
            }
    EXPECT_LT(differing, kSize * 4) << "more than the outline changed"; // the outline is about 150 px
    // An empty buffer would pass the loop above with no differences at all.
    EXPECT_GT(pixels_.size(), 0u);
}

TEST_F(GpuRender, EdgesAreSmoothedByMultisamplingOrElseFxaa) {
    MakeCamera();
    // The 30° tilt makes the edges cut across pixel rows. An upright box could end exactly on
    // pixel borders and show no steps to smooth.
    MakeMesh(PrimitiveType::Box, {0, 0, 0}, Vec3(2), {0, 0, 30}).castShadows = false; // white, unlit
    // Counts pixels that are neither background nor nearly white (a sum of 750 or more), which
    // here means blends along the box's edge.
    const auto mixedPixels = [this] {
        int mixed = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const Pixel p = At(x, y);
                if (!IsClear(p) && p.Sum() < 3 * 250) ++mixed;
            }
        return mixed;
    };
    Frame();
    const int hard = mixedPixels();
    EXPECT_LT(hard, 4) << "without the post pass an edge pixel is box or background";
    struct Case {
        int samples;
        bool multisampled;
    } cases[] = {{4, true}, {0, false}};
    for (const Case& c : cases) {
        RenderSettings s;
        NeutralLook(s);
        s.msaaSamples = c.samples;
        renderer_->Configure(&s);
        Frame();
        ASSERT_TRUE(renderer_->PostActive());
        // Reported on its own, since smooth edges alone would not tell whether multisampling or
        // the FXAA fallback made them.
        if (c.multisampled && renderer_->Post().Samples() == 0) ADD_FAILURE() << "the driver offers no multisampling here";
        if (!c.multisampled) EXPECT_EQ(renderer_->Post().Samples(), 0);
        // The outline is 8 units long, about 128 pixels, so 40 blended ones leave room for
        // differences between drivers.
        EXPECT_GT(mixedPixels(), 40) << c.samples << " samples: the tilted box's edges show no in-between pixels";
    }
}

TEST_F(GpuRender, EmissiveMaterialsBloomPastTheirEdgeAndLitOnesDoNot) {
    MakeCamera();
    MeshRenderer& ball = MakeMesh(PrimitiveType::Sphere, {0, 0, 0}, Vec3(0.8f));
    ball.castShadows = false;
    ball.color = Color(1, 0.6f, 0.2f, 1);
    RenderSettings s;
    NeutralLook(s);
    s.bloomIntensity = 1;
    renderer_->Configure(&s);
    // A pixel a little outside the ball's rim (radius 0.4 → 6.4 px from the centre).
    const int x = kSize / 2 + 10, y = kSize / 2;
    struct Case {
        float emissive;
        bool glows;
    } cases[] = {{0, false}, {3, true}};
    // The plain ball comes first as the control: same scene, same bloom, and no light may spill.
    // Only then can the glow of the second case be put down to the emissive value.
    for (const Case& c : cases) {
        ball.emissive = c.emissive;
        Frame();
        ASSERT_TRUE(renderer_->PostActive());
        const Pixel p = At(x, y);
        // The background's red is about 26, so the glow must add more than 25 to it. Red is the
        // ball's strongest channel.
        if (c.glows) EXPECT_GT(p.r, 26 + 25) << "no glow around an emissive ball";
        else EXPECT_TRUE(IsClear(p)) << "a plain ball glows: " << p.r << "," << p.g << "," << p.b;
    }
}

TEST_F(GpuRender, ReduceEffectsDrawsStraightToTheWindowWithoutThePostPass) {
    MakeCamera();
    MakeMesh(PrimitiveType::Box, {0, 0, 0}).castShadows = false;
    const RenderSettings look; // the built-in look: vignette on
    renderer_->Configure(&look);
    Frame();
    ASSERT_TRUE(renderer_->PostActive());
    const int withPost = RenderStats::lastFrameDrawCalls;
    // Both samples are background, as the box covers only columns and rows 24 to 40. They differ
    // just in their distance from the centre.
    EXPECT_LT(At(0, 0).Sum(), At(kSize / 2, 2).Sum()) << "the vignette darkens the corner";
    renderer_->SetReduceEffects(true);
    Frame();
    EXPECT_FALSE(renderer_->PostActive());
    EXPECT_EQ(renderer_->LastFrame().postDraws, 0);
    EXPECT_EQ(RenderStats::lastFrameDrawCalls, withPost - 4);
    EXPECT_TRUE(IsClear(At(0, 0))) << "no vignette, no grade: the clear colour as it is";
    renderer_->SetReduceEffects(false);
    Frame();
    EXPECT_TRUE(renderer_->PostActive()) << "and back on";
}

TEST_F(GpuRender, AScaledDownWorldIsUpscaledOntoTheWholeWindow) {
    MakeCamera();
    MakeMesh(PrimitiveType::Box, {1, 1, 0}).castShadows = false; // white, unlit, top right quarter
    RenderSettings s;
    NeutralLook(s);
    s.renderScale = 0.5f;
    renderer_->Configure(&s);
    Frame();
    ASSERT_TRUE(renderer_->PostActive());
    EXPECT_EQ(renderer_->Post().SceneSize().width, kSize / 2);
    // The box covers pixels 40 to 56 of the window. Copied without upscaling, the 32-pixel scene
    // would put it at 20 to 28 and leave this sample empty.
    EXPECT_GT(At(ToPixel(1), ToPixel(1)).Sum(), 3 * 240) << "the box where it stands";
    EXPECT_TRUE(IsClear(At(ToPixel(-1), ToPixel(-1)))) << "and nothing where it does not";
    EXPECT_TRUE(IsClear(At(kSize - 1, 0))) << "the whole window is covered, to its corners";
}

TEST_F(GpuRender, AWarmFrameWithThePostPassAllocatesNothing) {
    MakeCamera();
    MakeLight({50, 30, 0});
    MakeMesh(PrimitiveType::Box, {0, 0, 0}).emissive = 1;
    MakeMesh(PrimitiveType::Plane, {0, -1, 0}, Vec3(3));
    const RenderSettings look;
    renderer_->Configure(&look);
    // Warm-up: the first frames may allocate while resources are made and lists grow. Only the
    // frames after them are counted.
    for (int i = 0; i < 3; ++i) engine_->Step();
    ASSERT_TRUE(renderer_->PostActive());
    const uint64_t before = test::AllocationCount();
    // Steps and not Frame, since filling the still empty pixels_ would allocate and be counted.
    for (int i = 0; i < 5; ++i) engine_->Step();
    EXPECT_EQ(test::AllocationCount() - before, 0u);
}

TEST_F(GpuRender, ShadersAlsoCompileAsGlslEs300) {
    // Desktop GL accepts "#version 300 es" sources where it has ES 3 compatibility (GL 4.3 on).
    if (!epoxy_has_gl_extension("GL_ARB_ES3_compatibility") && epoxy_gl_version() < 43)
        GTEST_SKIP() << "this context cannot compile GLSL ES 3.00";
    // Failures do not stop the loop, so one run lists each shader that does not build, with its
    // name and the error text.
    for (const ShaderSource* src : shaders::All()) {
        GlShader shader;
        std::string error;
        EXPECT_TRUE(shader.Build(src->vertex, src->fragment, error, GlShader::Dialect::Es300)) << src->name << ": " << error;
    }
}

} // namespace
} // namespace sb
