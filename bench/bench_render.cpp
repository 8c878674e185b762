// Cost of submitting a frame of the world renderer for a scene like the practice arena: ground,
// walls, two characters of twelve parts, a hazard, an aim arrow under a sliding mask, a trail
// line and three particle effects. BuildFrame is the CPU work alone; the full frame adds the GL
// calls (and, on a software rasteriser, the drawing itself) when a context can be made.
#include "AllocationCounter.h"

#include "platform/Engine.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Screenshot.h"
#include "platform/render/SpriteMask.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/window/GlWindow.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <memory>

namespace sb::bench {
namespace {

// Both benchmarks use this 9:16 portrait size, so the arena is framed the same way in each.
constexpr int kWidth = 540, kHeight = 960;

// Position and scale are in the parent's space, or the world's when parent is null. The returned
// entity lets callers hang more parts on it or adjust its renderer.
Entity& Part(Engine& engine, Entity* parent, PrimitiveType type, Vec3 pos, Vec3 scale, Color color) {
    Entity& e = engine.CreateEntity("Part");
    if (parent) e.GetTransform().SetParent(&parent->GetTransform(), false);
    e.GetTransform().SetLocalPosition(pos);
    e.GetTransform().SetLocalScale(scale);
    auto& m = e.AddComponent<MeshRenderer>();
    m.mesh = type;
    m.color = color;
    return e;
}

// Adds thirteen meshes under a root that has none of its own: pelvis, chest, head, eight limb
// pieces, sword and hat. Changing the count changes the instances the benchmarks measure.
void Character(Engine& engine, Vec3 at, Color color) {
    Entity& root = engine.CreateEntity("Character");
    root.GetTransform().SetPosition(at);
    // The other parts are children of the pelvis and inherit its uneven scale, so their numbers
    // are not world units. The head's offset of 3.2 becomes 3.2 * 0.3 = 0.96 above the pelvis, or
    // 1.96 above the root.
    Entity& pelvis = Part(engine, &root, PrimitiveType::Box, {0, 1, 0}, {0.5f, 0.3f, 0.3f}, color);
    Part(engine, &pelvis, PrimitiveType::Capsule, {0, 1.2f, 0}, {1.2f, 0.5f, 0.8f}, color);           // chest
    Part(engine, &pelvis, PrimitiveType::Sphere, {0, 3.2f, 0}, {1.1f, 1.3f, 1.1f}, {1, 0.85f, 0.7f, 1}); // head
    // Mirrors the limbs in x: the arms land at 1.1 * 0.5 = 0.55 to either side, the legs at 0.2.
    for (float side : {-1.0f, 1.0f}) {
        Part(engine, &pelvis, PrimitiveType::Capsule, {side * 1.1f, 1.6f, 0}, {0.3f, 0.25f, 0.3f}, color); // upper arm
        Part(engine, &pelvis, PrimitiveType::Capsule, {side * 1.1f, 0.7f, 0}, {0.25f, 0.25f, 0.25f}, color);
        Part(engine, &pelvis, PrimitiveType::Capsule, {side * 0.4f, -1.2f, 0}, {0.35f, 0.3f, 0.35f}, color); // thigh
        Part(engine, &pelvis, PrimitiveType::Capsule, {side * 0.4f, -2.4f, 0}, {0.3f, 0.3f, 0.3f}, color);
    }
    Part(engine, &pelvis, PrimitiveType::Cylinder, {1.4f, 0.8f, 1}, {0.08f, 1.0f, 0.08f}, {0.8f, 0.8f, 0.9f, 1}); // sword
    Part(engine, &pelvis, PrimitiveType::Cone, {0, 3.8f, 0}, {0.5f, 0.5f, 0.5f}, color); // hat
}

// The entity stays inactive until the particle system and its renderer are both set up, so it goes
// live with its final values instead of the defaults.
void Effect(Engine& engine, Vec3 at, ParticleBlend blend, Color color) {
    Entity& e = engine.CreateEntity("Fx");
    e.SetActive(false);
    e.GetTransform().SetPosition(at);
    auto& ps = e.AddComponent<ParticleSystem>();
    // At 40 particles a second, each living one second, an effect levels off at about 40 alive, so
    // the three effects together hold about 120.
    ps.rateOverTime = 40;
    ps.startLifetime = 1;
    ps.startSize = 0.4f;
    ps.startSpeed = 2;
    ps.startColor = color;
    e.AddComponent<ParticleRenderer>().blendMode = blend;
    e.SetActive(true);
}

void BuildArena(Engine& engine) {
    Entity& cam = engine.CreateEntity("Camera");
    cam.GetTransform().SetPosition({0, 30, -14});
    cam.GetTransform().SetEulerAngles({62, 0, 0});
    auto& camera = cam.AddComponent<Camera>();
    camera.fieldOfView = 55;
    camera.clearColor = {0.12f, 0.13f, 0.16f, 1};
    Entity& sun = engine.CreateEntity("Sun");
    sun.GetTransform().SetEulerAngles({55, -35, 0});
    sun.AddComponent<Light>();

    // Nothing lies below the ground to catch its shadow, so it is left out of the casters.
    Part(engine, nullptr, PrimitiveType::Plane, {0, 0, 0}, {2.4f, 1, 3.6f}, {0.42f, 0.45f, 0.4f, 1})
        .GetComponent<MeshRenderer>()->castShadows = false;
    // Each pass adds one side wall and one end wall. Being one unit thick, they have inner faces
    // at x = 12.5 - 0.5 = 12 and z = 18.5 - 0.5 = 18.
    for (float side : {-1.0f, 1.0f}) {
        Part(engine, nullptr, PrimitiveType::Box, {side * 12.5f, 1, 0}, {1, 2, 37}, {0.55f, 0.5f, 0.48f, 1});
        Part(engine, nullptr, PrimitiveType::Box, {0, 1, side * 18.5f}, {26, 2, 1}, {0.55f, 0.5f, 0.48f, 1});
    }
    Part(engine, nullptr, PrimitiveType::Box, {4, 0.5f, 6}, {3, 1, 0.6f}, {0.85f, 0.25f, 0.2f, 1}); // hazard
    Character(engine, {-3, 0, -4}, {0.25f, 0.45f, 0.85f, 1});
    Character(engine, {4, 0, 3}, {0.8f, 0.3f, 0.3f, 1});

    Entity& arrow = engine.CreateEntity("AimArrow");
    // Raised slightly so it does not share the ground's plane and flicker against it; the trail
    // sits higher again, at 0.1.
    arrow.GetTransform().SetPosition({-3, 0.05f, -1});
    auto& sprite = arrow.AddComponent<SpriteRenderer>();
    sprite.sprite = "Arrow";
    sprite.size = {1.5f, 5};
    sprite.maskInteraction = SpriteMaskInteraction::VisibleInsideMask;
    Entity& mask = engine.CreateEntity("ArrowMask");
    mask.GetTransform().SetParent(&arrow.GetTransform(), false);
    mask.GetTransform().SetLocalPosition({0, 0, -1});
    // Shorter than the arrow, 3 against 5, so part of the sprite is cut away and the masked path
    // is really exercised.
    mask.AddComponent<SpriteMask>().size = {1.5f, 3};
    Entity& marker = engine.CreateEntity("Indicator");
    marker.GetTransform().SetPosition({4, 4.8f, 3});
    auto& indicator = marker.AddComponent<SpriteRenderer>();
    indicator.sprite = "IndicatorArrow";
    indicator.facing = SpriteFacing::Camera;
    indicator.color = {1, 0.9f, 0.2f, 1};
    Entity& trail = engine.CreateEntity("Trail");
    auto& line = trail.AddComponent<LineRenderer>();
    line.points = {{-3, 0.1f, -4}, {-1, 0.1f, -1}, {1, 0.1f, 1}, {4, 0.1f, 3}};
    line.width = 0.4f;
    line.texture = "DashedTrail";
    line.textureMode = LineTextureMode::Tile;
    line.color = {1, 1, 1, 0.8f};

    // One alpha and two additive effects put both blend modes into the measured frame.
    Effect(engine, {-3, 1, -4}, ParticleBlend::Alpha, {0.8f, 0.8f, 0.8f, 0.6f});
    Effect(engine, {4, 2, 3}, ParticleBlend::Additive, {1, 0.6f, 0.2f, 1});
    Effect(engine, {4, 0.5f, 6}, ParticleBlend::Additive, {1, 0.2f, 0.1f, 1});
}

// Needs no window or GL context, because only BuildFrame is timed. The scene is not stepped inside
// the loop, so every iteration builds the same frame.
void BM_RenderBuildFrame(benchmark::State& state) {
    Engine engine;
    BuildArena(engine);
    GlRenderer& renderer = engine.AddSystem<GlRenderer>();
    renderer.SetTarget(kWidth, kHeight);
    for (int i = 0; i < 60; ++i) engine.Step();
    // An untimed first build lets storage that grows on first use reach its size, so the loop
    // counts only what a repeated frame allocates.
    renderer.BuildFrame();
    uint64_t allocations = 0;
    for (auto _ : state) {
        AllocationScope scope;
        renderer.BuildFrame();
        allocations += scope.Allocations();
        // Makes the compiler treat the written memory as observed, so the build cannot be
        // optimised away.
        benchmark::ClobberMemory();
    }
    state.counters["instances"] = renderer.LastFrame().meshInstances;
    state.counters["particles"] = renderer.LastFrame().particles;
    // The count is summed over all iterations, so a single allocation in one of them fails the
    // run.
    if (allocations > 0) state.SkipWithError("a warm frame allocated");
}
BENCHMARK(BM_RenderBuildFrame);

// A whole frame, submitted and drawn; with post (argument 1) through the post pass of the
// built-in look (MSAA or FXAA, bloom, grade, vignette), as the game draws by default.
void BM_RenderFullFrame(benchmark::State& state) {
    const bool post = state.range(0) != 0;
    std::string error;
    // Vsync is off so that waiting for a display refresh does not end up in the frame time.
    auto window = GlWindow::Create({.width = kWidth, .height = kHeight, .hidden = true, .highDpi = false, .vsync = false,
                                    .videoDriver = "offscreen"},
                                   error);
    if (!window) {
        state.SetLabel("skipped, no GL context: " + error);
        // The library expects the state loop to run to its end unless the run was skipped with an
        // error, so an empty loop is needed before returning. A label, unlike an error, keeps a
        // machine without GL from reporting a failure.
        for (auto _ : state) {
        }
        return;
    }
    Engine engine;
    BuildArena(engine);
    GlRenderer& renderer = engine.AddSystem<GlRenderer>();
    renderer.SetTarget(kWidth, kHeight);
    RenderSettings look;
    if (post) renderer.Configure(&look);
    for (int i = 0; i < 60; ++i) engine.Step();
    // Each mode has its own variable, so the two runs can save separate pictures. With the
    // variable unset nothing is read back, and the work stays outside the timed loop either way.
    if (const char* path = std::getenv(post ? "STILLBLADE_ARENA_POST_PNG" : "STILLBLADE_ARENA_PNG")) {
        std::vector<unsigned char> rgba;
        if (ReadPixels(kWidth, kHeight, rgba)) WritePng(path, kWidth, kHeight, rgba);
    }
    uint64_t allocations = 0;
    for (auto _ : state) {
        AllocationScope scope;
        renderer.Render();
        allocations += scope.Allocations();
        // Waits until GL has completed the frame, so the time covers the drawing and not just
        // queuing it. The allocation count is already taken, so anything allocated during the wait
        // is left out.
        glFinish();
    }
    state.counters["drawCalls"] = renderer.LastFrameDrawCalls();
    state.counters["postDraws"] = renderer.LastFrame().postDraws;
    state.counters["msaa"] = renderer.Post().Samples();
    // Otherwise the cost of a plain frame would be reported under the post run's name.
    if (post && !renderer.PostActive()) state.SkipWithError("the post pass did not run");
    if (allocations > 0) state.SkipWithError("a warm frame allocated");
}
// Registers two runs, post:0 and post:1, whose difference shows what the post pass costs.
BENCHMARK(BM_RenderFullFrame)->Arg(0)->Arg(1)->ArgName("post")->Unit(benchmark::kMillisecond);

} // namespace
} // namespace sb::bench

BENCHMARK_MAIN();
