/*
 * Checks the layout arithmetic from the inside out: one rect placed in a given parent, then the
 * canvas scale, then a chain of nested rects on a canvas. Rects are in canvas units with y going
 * up, and the screen rect is the canvas rect times the scale factor. Results are read straight
 * after a field or the screen size changes, without stepping the engine, so they must be computed
 * on demand.
 */
#include "platform/ui/UiRect.h"

#include "UiBuilder.h"
#include "platform/input/Screen.h"

#include <gtest/gtest.h>

namespace sb {
namespace {

using test::Layout;

// The small tolerance leaves room for float rounding, as in a bar height of 800/3 pixels.
void ExpectRect(const Rect& got, const Rect& want) {
    EXPECT_NEAR(got.min.x, want.min.x, 1e-3f);
    EXPECT_NEAR(got.min.y, want.min.y, 1e-3f);
    EXPECT_NEAR(got.size.x, want.size.x, 1e-3f);
    EXPECT_NEAR(got.size.y, want.size.y, 1e-3f);
}

// Each wanted rect can be worked out by hand. The size is the anchor span plus sizeDelta. The
// pivot point is its fraction of the anchor span plus anchoredPosition, and the lower left corner
// lies pivot times size before it. For the upper right row that gives x = 1080 - 10 - 200 = 870
// and y = 1920 - 20 - 50 = 1850.
TEST(UiRectTest, AnchorsPivotPositionAndSizeDelta) {
    const Rect canvas{{0, 0}, {1080, 1920}};
    struct Row {
        const char* what;
        Layout layout;
        Rect parent, want;
    };
    const Row rows[] = {
        {"defaults: 100 square at the centre", Layout{}, canvas, {{490, 910}, {100, 100}}},
        {"pinned lower left", {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {200, 50}}, canvas, {{10, 20}, {200, 50}}},
        {"pinned upper right, pivot at its corner", {{1, 1}, {1, 1}, {1, 1}, {-10, -20}, {200, 50}}, canvas,
         {{870, 1850}, {200, 50}}},
        {"point anchor off-centre, pivot lower right", {{0.25f, 0.75f}, {0.25f, 0.75f}, {1, 0}, {0, 0}, {100, 40}},
         canvas, {{170, 1440}, {100, 40}}},
        {"stretched over the parent", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, canvas, canvas},
        {"stretched with margins", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -100}}, canvas,
         {{20, 50}, {1040, 1820}}},
        {"stretched, pivot upper left, moved", {{0, 0}, {1, 1}, {0, 1}, {10, -10}, {-20, -20}}, canvas,
         {{10, 10}, {1060, 1900}}},
        {"bottom bar stretched across", {{0, 0}, {1, 0}, {0.5f, 0}, {0, 30}, {0, 200}}, canvas,
         {{0, 30}, {1080, 200}}},
        {"inside a parent away from the origin", Layout{}, {{100, 200}, {400, 300}}, {{250, 300}, {100, 100}}},
        {"half of a parent away from the origin", {{0.5f, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}},
         {{100, 200}, {400, 300}}, {{300, 200}, {200, 300}}},
    };
    Engine engine;
    Entity& e = engine.CreateEntity("e");
    // One rect serves the whole table, so each row must set all five layout fields or it would
    // inherit values from the row before.
    auto& r = e.AddComponent<UiRect>();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        r.anchorMin = row.layout.anchorMin;
        r.anchorMax = row.layout.anchorMax;
        r.pivot = row.layout.pivot;
        r.anchoredPosition = row.layout.anchoredPosition;
        r.sizeDelta = row.layout.sizeDelta;
        ExpectRect(r.Place(row.parent), row.want);
    }
}

// The scale is the smaller of width / 1080 and height / 1920, so the reference layout always fits.
// At 960 x 960 these are 0.89 and 0.5, so 0.5 wins and the canvas becomes 1920 units wide.
TEST(UiRectTest, CanvasScalesTheReferenceLayoutToFitTheScreen) {
    struct Row {
        int w, h;
        float scale;
        Vec2 canvasUnits;
        Rect bottomBarPixels; // a bar stretched across the bottom, 200 units high, 30 up
    };
    const Row rows[] = {
        {540, 960, 0.5f, {1080, 1920}, {{0, 15}, {540, 100}}},
        {540, 1200, 0.5f, {1080, 2400}, {{0, 15}, {540, 100}}},    // taller phone: extra height
        {960, 960, 0.5f, {1920, 1920}, {{0, 15}, {960, 100}}},     // wider: the height decides
        {1440, 2560, 4.0f / 3.0f, {1080, 1920}, {{0, 40}, {1440, 800.0f / 3.0f}}},
    };
    Engine engine;
    Entity& canvas = test::MakeCanvas(engine, "Canvas");
    // The values are anchorMin, anchorMax, pivot, anchoredPosition and sizeDelta. At scale 4/3 the
    // 30 unit offset becomes 40 pixels and the 200 unit height 266.7.
    Entity& bar = test::MakeElement(engine, canvas, "Bar", {{0, 0}, {1, 0}, {0.5f, 0}, {0, 30}, {0, 200}});
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.w << "x" << row.h);
        Screen::SetSize(row.w, row.h);
        const auto& c = *canvas.GetComponent<Canvas>();
        EXPECT_FLOAT_EQ(c.ScaleFactor(), row.scale);
        ExpectRect(c.CanvasUnitsRect(), {{0, 0}, row.canvasUnits});
        ExpectRect(bar.GetComponent<UiRect>()->ScreenRect(), row.bottomBarPixels);
    }
}

TEST(UiRectTest, NestedRectsFollowTheirParentAndSkipPlainEntities) {
    Engine engine; // 540 x 960: half the reference
    Entity& canvas = test::MakeCanvas(engine, "Canvas");
    Entity& panel = test::MakeElement(engine, canvas, "Panel", test::Box({100, 200}, {400, 300}));
    Entity& group = engine.CreateEntity("Group"); // no rect of its own: passed over
    group.GetTransform().SetParent(&panel.GetTransform(), false);
    Entity& icon = test::MakeElement(engine, group, "Icon", {{1, 1}, {1, 1}, {1, 1}, {0, 0}, {50, 50}});
    // Panel's upper right corner is at (500, 500), so a 50 unit icon pinned there starts at (450,
    // 450). Had Group counted as a parent rect, the icon could not land there.
    ExpectRect(icon.GetComponent<UiRect>()->CanvasRect(), {{450, 450}, {50, 50}});
    ExpectRect(icon.GetComponent<UiRect>()->ScreenRect(), {{225, 225}, {25, 25}});
    // Moving the parent moves the child: nothing is cached.
    panel.GetComponent<UiRect>()->anchoredPosition = {0, 0};
    ExpectRect(icon.GetComponent<UiRect>()->CanvasRect(), {{350, 250}, {50, 50}});
}

TEST(UiRectTest, AZeroReferenceResolutionSetInCodeStaysFinite) {
    Engine engine;
    Entity& canvas = test::MakeCanvas(engine, "Canvas");
    auto& c = *canvas.GetComponent<Canvas>();
    // A zero reference width is left out of the choice, so the height alone decides: 960 / 1920 =
    // 0.5. With both at zero there is nothing to divide by and the scale falls back to one.
    c.referenceResolution = {0, 1920};
    EXPECT_FLOAT_EQ(c.ScaleFactor(), 0.5f);
    c.referenceResolution = {0, 0};
    EXPECT_FLOAT_EQ(c.ScaleFactor(), 1.0f);
}

} // namespace
} // namespace sb
