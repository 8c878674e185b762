/*
 * Checks the layer that points at out-of-view targets with markers along the canvas border. A test
 * hands target transforms to the layer and steps the engine; the layer then compares each target
 * with the main camera's view and shows, places and turns its marker, or hides it. Most
 * expectations are read only after a step, because placement happens once per frame, after late
 * updates and tweens have moved things. Other tests cover reuse of marker entities, drawing and
 * pointer input, allocations, and the errors raised for bad style data.
 */
#include "platform/ui/indicators/EdgeMarkers.h"

#include "UiBuilder.h"
#include "core/AllocationCounting.h"
#include "platform/Assets.h"
#include "platform/LoadError.h"
#include "platform/Log.h"
#include "platform/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/ui/FontAtlas.h"
#include "platform/render/ui/UiBatchBuilder.h"
#include "platform/tween/Tween.h"
#include "platform/tween/TweenSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace sb {
namespace {

using test::MakeCanvas;

// On the default 540 x 960 screen the canvas is 1080 x 1920 units with its centre at (540, 960);
// with the default style's 56-unit margin, markers sit on the border x = 56 or 1024, y = 56 or
// 1864. The camera stands at the origin looking along +z with a 60 degree field of view.
constexpr float Left = 56, Right = 1024, Bottom = 56, Top = 1864, MidX = 540, MidY = 960;

// The comparison is strict, and a NaN in either point makes it false, so a broken position fails
// the test instead of slipping through.
bool Near(Vec2 a, Vec2 b, float tolerance) { return glm::length(a - b) < tolerance; }

// Gives each test its own engine with a tagged camera and a layer on a canvas of sorting order 5,
// above the canvas that the pointer test puts beneath it. The camera and layer pointers refer to
// components living in the engine and do not own them. The layer is made before any tween or extra
// component, and the tests on update order depend on that.
class EdgeMarkersTest : public ::testing::Test {
protected:
    EdgeMarkersTest() {
        camera = &AddCamera("Camera", "MainCamera");
        layer = &MakeCanvas(engine, "Markers", 5).AddComponent<EdgeMarkers>();
    }

    // The default tag keeps further cameras from competing with the fixture's own, which is the
    // only one tagged as main.
    Camera& AddCamera(const std::string& name, const std::string& tag = "Untagged") {
        Entity& e = engine.CreateEntity(name);
        e.SetTag(tag);
        return e.AddComponent<Camera>();
    }
    Transform& Target(Vec3 at, const std::string& name = "Target") {
        Transform& t = engine.CreateEntity(name).GetTransform();
        t.SetPosition(at);
        return t;
    }
    // The target must already have a marker, as the entity is used without a null check. A marker
    // centred at pixel (512, 480) gives (1024, 960), the middle of the right border.
    Vec2 MarkerCentre(const Transform& target) const {
        // Canvas units: the rect in screen pixels is half of it on this screen.
        return layer->MarkerOf(target).entity->GetComponent<UiRect>()->ScreenRect().Center() * 2.0f;
    }
    // A marker can be hidden through its entity or through its Image alone, so both are looked at.
    // A target without a marker counts as not shown.
    bool ImageShown(const Transform& target) const {
        const Entity* e = layer->MarkerOf(target).entity;
        return e && e->ActiveInHierarchy() && e->GetComponent<Image>()->IsActiveAndEnabled();
    }

    Engine engine;
    Camera* camera = nullptr;
    EdgeMarkers* layer = nullptr;
};

TEST_F(EdgeMarkersTest, ShowsAMarkerAtTheEdgeTowardsATargetOutOfView) {
    // At distance 10 the view reaches 5.77 units up and 3.25 sideways. Targets behind the camera
    // keep their true side: dividing by a negative depth would mirror (5, 0, -10) to the left, yet
    // it must point right. Where there is no sideways offset at all, as straight behind or outside
    // the near and far planes, the marker falls back to pointing down.
    struct Case {
        const char* where;
        Vec3 target;
        bool shown;
        Vec2 at;        // canvas units
        Vec2 direction; // on screen
    };
    // (6.5, 11.55, 10) projects to twice the view's half extents up and right: the line from the
    // centre towards it leaves through the right edge, 860 units above the centre.
    const Case cases[] = {
        {"in view", {1, 1, 10}, false, {}, {}},
        {"right", {20, 0, 10}, true, {Right, MidY}, {1, 0}},
        {"left", {-20, 0, 10}, true, {Left, MidY}, {-1, 0}},
        {"above", {0, 30, 10}, true, {MidX, Top}, {0, 1}},
        {"below", {0, -30, 10}, true, {MidX, Bottom}, {0, -1}},
        {"up and right", {6.495f, 11.547f, 10}, true, {Right, MidY + 860.4f}, {0.4903f, 0.8716f}},
        {"behind, to the right", {5, 0, -10}, true, {Right, MidY}, {1, 0}},
        {"behind, above", {0, 4, -10}, true, {MidX, Top}, {0, 1}},
        {"straight behind", {0, 0, -10}, true, {MidX, Bottom}, {0, -1}},
        {"nearer than the near plane", {0, 0, 0.1f}, true, {MidX, Bottom}, {0, -1}},
        {"beyond the far plane", {0, 0, 2000}, true, {MidX, Bottom}, {0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        Transform& target = Target(c.target);
        ASSERT_TRUE(layer->AddTarget(target));
        engine.Step();
        const EdgeMarkers::MarkerState m = layer->MarkerOf(target);
        // A target in view has a marker entity too; it is only hidden. The assert guards the
        // dereferences below.
        ASSERT_NE(m.entity, nullptr);
        EXPECT_EQ(m.shown, c.shown);
        EXPECT_EQ(ImageShown(target), c.shown);
        if (c.shown) {
            EXPECT_TRUE(Near(MarkerCentre(target), c.at, 0.5f)) << MarkerCentre(target).x << ", " << MarkerCentre(target).y;
            EXPECT_TRUE(Near(m.direction, c.direction, 1e-3f)) << m.direction.x << ", " << m.direction.y;
            // The sprite points up; the marker's turn brings its up onto the direction.
            const Vec3 up = m.entity->GetTransform().LocalRotation() * Vec3(0, 1, 0);
            EXPECT_TRUE(Near(Vec2(up), c.direction, 1e-3f));
            const Image& image = *m.entity->GetComponent<Image>();
            EXPECT_EQ(image.sprite, "IndicatorArrow");
            EXPECT_FALSE(image.raycastTarget);
        }
        // Leaves one target at a time in the layer, so a case cannot be affected by the ones
        // before it.
        layer->RemoveTarget(target);
    }
}

TEST_F(EdgeMarkersTest, FollowsTheCameraTheFrameItMovesAndHonoursStyles) {
    // The follow camera moves in its late update; a layer that placed its markers before it
    // would be a frame behind.
    struct Follow : Component {
        Vec3 to{0};
        void OnLateUpdate() override { GetTransform().SetPosition(to); }
    };
    // Appended after the default style, so its index is 1, the number passed to AddTarget below.
    // Its last value, 100, is the edge margin, which puts the right border at 1080 - 100 = 980.
    layer->styles.push_back(EdgeMarkerStyle{"White", Color(0, 1, 0, 1), {40, 30}, 100});
    Transform& target = Target({0, 0, 10});
    ASSERT_TRUE(layer->AddTarget(target, 1));
    auto& follow = camera->GetEntity().AddComponent<Follow>(); // added after the layer: it runs later
    engine.Step();
    EXPECT_FALSE(layer->MarkerOf(target).shown);
    // Puts the target 30 units to the camera's right, far outside the view. A layer running before
    // the follow component would still see the old camera position and keep the marker hidden.
    follow.to = Vec3(-30, 0, 0);
    engine.Step();
    ASSERT_TRUE(layer->MarkerOf(target).shown) << "placed for where the camera is now";
    const Entity& marker = *layer->MarkerOf(target).entity;
    EXPECT_TRUE(Near(MarkerCentre(target), {1080 - 100, MidY}, 0.5f));
    EXPECT_EQ(marker.GetComponent<UiRect>()->sizeDelta, Vec2(40, 30));
    EXPECT_EQ(marker.GetComponent<Image>()->color, Color(0, 1, 0, 1));

    // An orthographic camera: sideways is what counts, distance does not.
    camera->orthographic = true;
    // The view now reaches 5 units up whatever the distance. The camera then stands 60 units from
    // the target, where a 60 degree perspective view would reach 34.6 units and still contain the
    // height of 6 tested next.
    camera->orthographicSize = 5;
    follow.to = Vec3(0, 0, -50);
    engine.Step();
    EXPECT_FALSE(layer->MarkerOf(target).shown);
    target.SetPosition({0, 6, 10});
    engine.Step();
    EXPECT_TRUE(layer->MarkerOf(target).shown);
    EXPECT_TRUE(Near(layer->MarkerOf(target).direction, {0, 1}, 1e-4f));
    EXPECT_TRUE(Near(MarkerCentre(target), {MidX, 1920 - 100}, 0.5f));

    // A HUD strip kept clear at the top: the marker stops below it, still on its line.
    layer->styles[1].topInset = 150;
    // The style is edited in place and takes effect on the next frame without adding the target
    // again. The inset adds to the margin: 100 + 150 = 250 below the top.
    engine.Step();
    EXPECT_TRUE(Near(MarkerCentre(target), {MidX, 1920 - 250}, 0.5f));
    target.SetPosition({0, -6, 10});
    engine.Step();
    EXPECT_TRUE(Near(MarkerCentre(target), {MidX, 100}, 0.5f)) << "the other edges keep the plain margin";
}

TEST_F(EdgeMarkersTest, FollowsATargetTheFrameATweenMovesItThoughTheTweensCameLater) {
    // No tween has been made yet, so the tween system does not exist while the layer's does.
    // Creating the tween below therefore makes it the later of the two, the order in which markers
    // could be placed too early.
    ASSERT_EQ(TweenSystem::Current(), nullptr) << "the layer made the marker system first";
    Transform& target = Target({1, 1, 10});
    ASSERT_TRUE(layer->AddTarget(target, 0));
    // So short that it ends on its first tick, moving the target from inside the view to far right
    // of it. Placement before that tick would find it still in view and show nothing.
    Tween::Vector(target.Position(), Vec3(20, 0, 10), 0.001f, [&](Vec3 v) { target.SetPosition(v); });
    engine.Step();
    EXPECT_TRUE(layer->MarkerOf(target).shown) << "placed for where the tween left it this frame";
}

TEST_F(EdgeMarkersTest, TheMainCameraIsTheTaggedOneElseTheFirstActive) {
    Transform& target = Target({20, 0, 10}); // right of the tagged camera's view
    layer->AddTarget(target);
    // Looks straight at the target, so the two cameras give opposite answers and the result
    // reveals which one was used.
    Camera& other = AddCamera("Other");
    other.GetTransform().SetPosition({20, 0, 0}); // sees the target straight ahead
    engine.Step();
    EXPECT_TRUE(layer->MarkerOf(target).shown) << "the tagged camera decides";

    camera->GetEntity().SetActive(false);
    engine.Step();
    EXPECT_FALSE(layer->MarkerOf(target).shown) << "with none tagged, the first active one";

    // Switches off only the component, where the step before switched off the whole entity; a
    // camera counts as active only if neither is off.
    other.SetEnabled(false);
    engine.Step();
    EXPECT_FALSE(layer->MarkerOf(target).shown) << "no camera, nothing to point from";
}

TEST_F(EdgeMarkersTest, AddsRemovesAndReusesMarkers) {
    Transform& a = Target({-20, 0, 10}, "A");
    Transform& b = Target({20, 0, 10}, "B");
    Transform& c = Target({0, 30, 10}, "C");
    // Out of view like the others, so it would show a marker if the layer took it in by mistake.
    Transform& stranger = Target({0, -30, 10}, "Stranger");
    for (Transform* t : {&a, &b, &c}) EXPECT_TRUE(layer->AddTarget(*t));
    EXPECT_TRUE(layer->AddTarget(b)) << "adding again only restyles";
    engine.Step();
    EXPECT_EQ(layer->TargetCount(), 3u);
    const size_t markers = layer->GetEntity().ChildCount();
    EXPECT_EQ(markers, 3u);

    layer->RemoveTarget(stranger);
    EXPECT_EQ(layer->TargetCount(), 3u) << "a target never added changes nothing";

    // Kept across the removal: the marker entity is only hidden and stays a child of the layer, so
    // the pointer remains usable.
    const Entity* bMarker = layer->MarkerOf(b).entity;
    layer->RemoveTarget(b);
    // Removing a target twice must be harmless.
    layer->RemoveTarget(b);
    EXPECT_FALSE(layer->HasTarget(b));
    EXPECT_FALSE(bMarker->GetComponent<Image>()->IsActiveAndEnabled()) << "hidden at once, not at the next frame";
    EXPECT_TRUE(ImageShown(a));

    layer->AddTarget(stranger);
    engine.Step();
    EXPECT_EQ(layer->MarkerOf(stranger).entity, bMarker) << "the freed marker serves the next target";
    EXPECT_TRUE(ImageShown(stranger));
    EXPECT_EQ(layer->GetEntity().ChildCount(), markers);

    {
        LogCapture log;
        // Only style 0 exists, so the call is refused with a warning and the target is not tracked
        // at all, rather than being given another style.
        EXPECT_FALSE(layer->AddTarget(b, 1));
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "no style 1"));
        EXPECT_FALSE(layer->HasTarget(b));
    }

    // A layer switched off shows nothing; switched on again, its markers come back.
    layer->SetEnabled(false);
    // Checked without a step: switching the layer off hides its markers at once, while bringing
    // them back may take a frame, hence the step further down.
    for (Transform* t : {&a, &c, &stranger}) EXPECT_FALSE(ImageShown(*t));
    layer->SetEnabled(true);
    engine.Step();
    for (Transform* t : {&a, &c, &stranger}) EXPECT_TRUE(ImageShown(*t));
}

TEST_F(EdgeMarkersTest, ADestroyedTargetLosesItsMarker) {
    Transform& doomed = Target({20, 0, 10}, "Doomed");
    Transform& kept = Target({-20, 0, 10}, "Kept");
    layer->AddTarget(doomed);
    layer->AddTarget(kept);
    engine.Step();
    const Entity* marker = layer->MarkerOf(doomed).entity;
    ASSERT_TRUE(marker->GetComponent<Image>()->IsActiveAndEnabled());

    engine.Destroy(doomed.GetEntity()); // gone at the end of this frame
    engine.Step();
    // The target outlives the tick of the first step, so the layer can only notice its loss in the
    // second. The reference to it must not be used from here on.
    engine.Step();
    EXPECT_EQ(layer->TargetCount(), 1u);
    EXPECT_FALSE(marker->GetComponent<Image>()->IsActiveAndEnabled());
    EXPECT_TRUE(ImageShown(kept));

    Transform& next = Target({0, 30, 10}, "Next");
    layer->AddTarget(next);
    // No step is needed here: AddTarget itself assigns the freed marker, which therefore survived
    // the loss of its target.
    EXPECT_EQ(layer->MarkerOf(next).entity, marker);
}

TEST_F(EdgeMarkersTest, OnlyShownMarkersAreDrawnAndNoneTakesThePointer) {
    std::vector<std::string> presses;
    Entity& under = MakeCanvas(engine, "Under", 0);
    Entity& surface = test::MakeElement(engine, under, "Surface", test::Stretch);
    surface.AddComponent<test::PointerRecorder>(presses);
    // Fully transparent, so it adds no quad to the list but can still receive the pointer.
    surface.GetComponent<Image>()->color = Color(0, 0, 0, 0);
    Transform& off = Target({20, 0, 10}, "Off");
    Transform& on = Target({0, 0, 10}, "On");
    layer->AddTarget(off);
    layer->AddTarget(on);
    engine.Step();

    UiBatchBuilder builder(FontAtlas::Default());
    builder.SetAtlasTexture(1);
    // The texture numbers are arbitrary but distinct, so finding 7 in the batch below proves that
    // the quad uses the arrow sprite and not the atlas.
    builder.RegisterSprite("IndicatorArrow", 7);
    UiDrawList list;
    builder.Build(engine, {540, 960}, list);
    ASSERT_EQ(list.QuadCount(), 1u) << "the clear surface and the hidden marker draw nothing";
    EXPECT_EQ(list.Batches()[0].texture, 7u);
    const Rect drawn = list.QuadRect(0);
    // The list is in screen pixels, half the canvas units: the right border's middle becomes (512,
    // 480), and 36 pixels are 72 units.
    EXPECT_TRUE(Near(drawn.Center(), Vec2(Right, MidY) * 0.5f, 0.5f));
    EXPECT_TRUE(Near(drawn.size, Vec2(36, 36), 0.01f));
    EXPECT_TRUE(Near(list.QuadUp(0), Vec2(1, 0), 1e-4f)) << "the arrow is drawn turned towards its target, off to the right";
    EXPECT_EQ(list.QuadColor(0).w, 1.0f) << "opaque, to read against floor and sky";

    // The marker's canvas lies above the surface, so the press reaches the surface only if the
    // marker lets it through.
    test::Tap(engine, drawn.Center());
    EXPECT_EQ(presses, (std::vector<std::string>{"Surface:down", "Surface:up"}));
}

TEST_F(EdgeMarkersTest, PlacingMarkersAllocatesNothingOnceWarm) {
    std::vector<Transform*> targets;
    for (int i = 0; i < 6; ++i) {
        targets.push_back(&Target({0, 0, 10}));
        layer->AddTarget(*targets.back());
    }
    // Every target sweeps in and out of view, so markers show, hide and turn all the time.
    auto sweep = [&](int frame) {
        // Each target gets its own phase, so they cross the view's edges on different frames; the
        // cosine in z also takes them behind the camera.
        for (size_t i = 0; i < targets.size(); ++i) {
            const float phase = static_cast<float>(frame) * 0.07f + static_cast<float>(i);
            targets[i]->SetPosition({25 * std::sin(phase), 25 * std::cos(phase * 1.3f), 10 * std::cos(phase)});
        }
    };
    int frame = 0;
    // 120 frames at 0.07 per frame advance the phase by 8.4, more than a full turn, so buffers can
    // reach their working size before counting starts.
    for (; frame < 120; ++frame) {
        sweep(frame);
        engine.Step();
    }
    const uint64_t before = test::AllocationCount();
    // 240 further frames continue the same motion, and not one allocation is allowed in them,
    // including those of the engine's step itself.
    for (; frame < 360; ++frame) {
        sweep(frame);
        engine.Step();
    }
    EXPECT_EQ(test::AllocationCount() - before, 0u);
}

TEST(EdgeMarkersData, BadStylesAreLoadErrorsNamingTheField) {
    struct Case {
        const char* styles;
        const char* expected;
    };
    // The component index is 1 because the Canvas comes first in the template, and the style index
    // counts from 0, so the bad margin in the second style is reported under styles/1. A misspelt
    // key is an error too, not silently ignored.
    const Case cases[] = {
        {"[]", "/components/1/styles: needs at least one style"},
        {R"([{"size": [72, 0]}])", "/components/1/styles/0/size: must be positive"},
        {R"([{}, {"edgeMargin": -4}])", "/components/1/styles/1/edgeMargin: must not be negative"},
        {R"([{"colour": "#ff0000"}])", "/components/1/styles/0/colour"},
    };
    const auto root = std::filesystem::temp_directory_path() / "sb-edge-marker-data";
    std::filesystem::create_directories(root / "templates");
    // The stream is a temporary, closed at the end of the statement, so the file is complete on
    // disk before an engine reads it. The template below is written the same way, replacing the
    // one from the previous case.
    std::ofstream(root / "project.json") << R"({"layers": ["Default", "", "IgnoreRays"]})";
    for (const Case& c : cases) {
        std::ofstream(root / "templates/T.json")
            << R"({"name": "T", "components": [{"type": "Canvas"}, {"type": "EdgeMarkers", "styles": )" << c.styles
            << "}]}";
        // A new engine for each case, so the rewritten template is read afresh.
        Engine engine(Engine::Options{root, nullptr});
        try {
            engine.GetAssets().Template("templates/T");
            // Records a failure without leaving the test, so the remaining cases run and the
            // directory is still removed at the end.
            ADD_FAILURE() << "no error for " << c.styles;
        } catch (const LoadError& e) {
            // The message must give both the template file and the path of the field inside it, so
            // that a data author can find the mistake.
            EXPECT_NE(std::string(e.what()).find("templates/T.json"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
    std::filesystem::remove_all(root);
}

} // namespace
} // namespace sb
