/*
 * Turns canvases and their elements into a draw list on the CPU and checks its quads, colours and
 * batches. A test sets up a hierarchy through Element and Label, calls Build, which walks it and
 * refills the shared list, and then reads the list back. Texture ids are plain numbers here, since
 * nothing is drawn. The last test covers the renderer itself when no engine exists.
 */
#include "platform/render/ui/UiBatchBuilder.h"

#include "core/AllocationCounting.h"
#include "platform/Log.h"
#include "platform/render/ui/FontAtlas.h"
#include "platform/render/ui/UiRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiBuilder.h"

#include <gtest/gtest.h>

#include <vector>

namespace sb {
namespace {

using test::Box;
using test::MakeCanvas;
using test::MakeElement;
using test::Stretch;

// No GL texture stands behind this id. It only has to differ from 0, a resolver's answer for an
// unknown name, and from the sprite ids used below.
constexpr unsigned kAtlas = 1;

// Vertex colours are bytes, so a colour comes back within half a step of 1/255.
bool Near(const Color& a, const Color& b) { return glm::all(glm::lessThan(glm::abs(a - b), Color(0.003f))); }

// On the default 540 x 960 screen a canvas unit is half a pixel.
class UiBatchBuilderTest : public ::testing::Test {
protected:
    UiBatchBuilderTest() { builder.SetAtlasTexture(kAtlas); }

    // An image whose red channel is `tag`, so the quads' order can be read back.
    Entity& Element(Entity& parent, const char* name, float tag, const test::Layout& l = Stretch,
                    const char* sprite = "") {
        Entity& e = MakeElement(engine, parent, name, l);
        e.GetComponent<Image>()->color = Color(tag, 1, 1, 1);
        e.GetComponent<Image>()->sprite = sprite;
        return e;
    }
    // The element has no Image, so a label adds only its glyph quads. The text is returned so that
    // a test can set its colour or size.
    Text& Label(Entity& parent, const char* text, const test::Layout& l = Stretch) {
        Entity& e = MakeElement(engine, parent, "Label", l, false);
        auto& t = e.AddComponent<Text>();
        t.text = text;
        return t;
    }
    // The default target matches the default screen. Passing another one stands for a drawable of
    // a different density.
    void Build(FrameTarget target = {540, 960}) { builder.Build(engine, target, list); }
    // The red channel of each quad: the tag the test gave its image.
    std::vector<float> Tags() const {
        std::vector<float> tags;
        // Rounding to one decimal undoes the loss from byte colours: 0.3 is stored as 76 or 77 of
        // 255, and both come back as 0.3. Tags therefore have to be multiples of 0.1.
        for (size_t i = 0; i < list.QuadCount(); ++i) tags.push_back(std::round(list.QuadColor(i).x * 10) / 10);
        return tags;
    }

    Engine engine;
    UiBatchBuilder builder{FontAtlas::Default()};
    UiDrawList list;
};

TEST_F(UiBatchBuilderTest, AHudIsOneBatchInHierarchyOrder) {
    Entity& canvas = MakeCanvas(engine, "Hud");
    Entity& panel = Element(canvas, "Panel", 0.1f, Box({100, 200}, {400, 300}));
    Element(panel, "Icon", 0.2f, Box({0, 0}, {100, 100}));
    Label(panel, "Hi").color = Color(0.3f, 0, 0, 1);
    Element(canvas, "Bar", 0.4f);
    Build();
    // An element comes before its children, and they come before its next sibling. The tag 0.3
    // appears twice because "Hi" has two glyphs.
    EXPECT_EQ(Tags(), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.3f, 0.4f}));
    ASSERT_EQ(list.Batches().size(), 1u);
    EXPECT_EQ(list.Batches()[0].texture, kAtlas);
    EXPECT_EQ(list.QuadRect(0), (Rect{{50, 100}, {200, 150}}));
    // The icon's position is relative to the panel, so its (0, 0) lands on the panel's corner at
    // (50, 100).
    EXPECT_EQ(list.QuadRect(1), (Rect{{50, 100}, {50, 50}}));
    // A white image samples one texel of the solid block.
    EXPECT_EQ(list.Vertices()[0].uv, FontAtlas::Default().WhiteUv());
    // Vertices 0 and 2 are opposite corners of the first quad. Equal coordinates there mean the
    // whole quad samples a single point.
    EXPECT_EQ(list.Vertices()[2].uv, FontAtlas::Default().WhiteUv());
}

TEST_F(UiBatchBuilderTest, EachSpriteTextureSwitchStartsABatch) {
    builder.RegisterSprite("Trail", 9);
    int asked = 0;
    // The comma counts the call first and then gives the answer.
    builder.SetSpriteResolver([&](std::string_view name) { return ++asked, name == "Arrow" ? 7u : 0u; });
    Entity& canvas = MakeCanvas(engine, "Hud");
    Element(canvas, "A", 0.1f, Stretch, "White");
    Element(canvas, "B", 0.2f, Stretch, "Arrow");
    Element(canvas, "C", 0.3f, Stretch, "Arrow");
    Element(canvas, "D", 0.4f, Stretch, "Trail");
    Element(canvas, "E", 0.5f, Stretch, "");
    Build();
    struct Row {
        unsigned texture;
        uint32_t first, count;
    };
    // B and C share a texture and join into one batch of two. E uses the atlas again but cannot
    // join A's batch, because that would draw it before the sprites between them.
    const std::vector<Row> expected{{kAtlas, 0, 1}, {7, 1, 2}, {9, 3, 1}, {kAtlas, 4, 1}};
    ASSERT_EQ(list.Batches().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(list.Batches()[i].texture, expected[i].texture) << i;
        EXPECT_EQ(list.Batches()[i].firstQuad, expected[i].first) << i;
        EXPECT_EQ(list.Batches()[i].quadCount, expected[i].count) << i;
    }
    // The two calls are for B and C: each element asks, even for the same name.
    EXPECT_EQ(asked, 2); // registered names and "White" never reach the resolver
    // Each quad has four vertices, so B, quad 1, starts at vertex 4, with vertex 6 at the opposite
    // corner. From (0, 0) to (1, 1) is the whole texture.
    EXPECT_EQ(list.Vertices()[4].uv, Vec2(0, 0));
    EXPECT_EQ(list.Vertices()[6].uv, Vec2(1, 1));
}

TEST_F(UiBatchBuilderTest, AnUnknownSpriteIsWhiteWithOneWarningPerName) {
    LogCapture log;
    Entity& canvas = MakeCanvas(engine, "Hud");
    Element(canvas, "A", 0.1f, Stretch, "Missing");
    Element(canvas, "B", 0.2f, Stretch, "Missing");
    Build();
    Build();
    ASSERT_EQ(list.Batches().size(), 1u);
    EXPECT_EQ(list.Batches()[0].texture, kAtlas);
    EXPECT_EQ(list.Vertices()[0].uv, FontAtlas::Default().WhiteUv());
    // Two elements over two builds meet the missing name four times, yet it is reported once, so a
    // bad name cannot flood the log every frame.
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"Missing\""));
}

TEST_F(UiBatchBuilderTest, CanvasesDrawBySortingOrderThenActivationAndNestedOnesOnTheirOwn) {
    Entity& top = MakeCanvas(engine, "Top", 5);
    Element(top, "T", 0.5f);
    // This canvas sits under Top but has its own sorting order of -1, so it draws before
    // everything else and not in Top's place at 5.
    Entity& nested = MakeCanvas(engine, "Nested", -1);
    nested.GetTransform().SetParent(&top.GetTransform(), false);
    Element(nested, "N", 0.1f);
    Element(top, "T2", 0.6f);
    Element(MakeCanvas(engine, "First", 0), "F", 0.2f);
    Element(MakeCanvas(engine, "Second", 0), "S", 0.3f);
    Build();
    // Nested at -1 comes first, then First and Second, which tie at 0 and keep the order they were
    // activated in, then Top at 5. T and T2 stay together although the nested canvas was put
    // between them.
    EXPECT_EQ(Tags(), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.5f, 0.6f}));
    ASSERT_EQ(builder.Canvases().size(), 4u);
    EXPECT_EQ(builder.Canvases()[0]->GetEntity().Name(), "Nested");
}

TEST_F(UiBatchBuilderTest, HiddenDegenerateAndUnplacedElementsAreSkipped) {
    Entity& off = MakeCanvas(engine, "Off");
    // Elements that must not show carry the tag 0.9, so one that slips through is visible in Tags.
    Element(off, "InDisabledCanvas", 0.9f);
    off.GetComponent<Canvas>()->SetEnabled(false);
    Entity& canvas = MakeCanvas(engine, "Hud");
    Entity& inactive = Element(canvas, "Inactive", 0.9f);
    Element(inactive, "UnderInactive", 0.9f);
    inactive.SetActive(false);
    Element(canvas, "DisabledImage", 0.9f).GetComponent<Image>()->SetEnabled(false);
    Element(canvas, "ZeroSize", 0.9f, Box({10, 10}, {0, 50}));
    // A negative width turns the rect inside out, and it is dropped just like the zero width
    // above.
    Element(canvas, "Inverted", 0.9f, Box({10, 10}, {-40, 50}));
    Element(canvas, "Clear", 0.9f).GetComponent<Image>()->color.w = 0;
    Label(canvas, "");
    // No UiRect: cannot be placed, but what hangs below it still can.
    Entity& bare = engine.CreateEntity("Bare");
    bare.GetTransform().SetParent(&canvas.GetTransform(), false);
    bare.AddComponent<Image>();
    Element(bare, "UnderBare", 0.2f, Box({0, 0}, {100, 100}));
    Build();
    EXPECT_EQ(Tags(), (std::vector<float>{0.2f}));
    // With no rect on its parent, the child is placed against the canvas, at the origin and at
    // half a pixel per unit.
    EXPECT_EQ(list.QuadRect(0), (Rect{{0, 0}, {50, 50}}));

    // The list still holds the quad from the build before, so this also shows that a build with no
    // area empties it.
    Build({0, 0}); // a minimised window
    EXPECT_EQ(list.QuadCount(), 0u);
}

TEST_F(UiBatchBuilderTest, APressedButtonDarkensItsImageButNotItsLabel) {
    Entity& canvas = MakeCanvas(engine, "Hud");
    Entity& button = Element(canvas, "Button", 0, Box({0, 0}, {400, 200})); // px 0..200, 0..100
    button.GetComponent<Image>()->color = Color(1, 0.5f, 0.2f, 0.8f);
    button.AddComponent<Button>();
    Label(button, "Go").color = Color(1, 1, 1, 1);
    Build();
    EXPECT_TRUE(Near(list.QuadColor(0), Color(1, 0.5f, 0.2f, 0.8f)));

    Pointer::Press({100, 50});
    engine.Step();
    // Confirms that the press arrived, so a failure further down points to the colour and not to
    // the input.
    ASSERT_TRUE(button.GetComponent<Button>()->IsPressed());
    Build();
    const Color pressed = list.QuadColor(0);
    EXPECT_NEAR(pressed.x, UiBatchBuilder::kPressedTint, 0.01f);
    EXPECT_NEAR(pressed.y, 0.5f * UiBatchBuilder::kPressedTint, 0.01f);
    // The tint scales the colour channels and leaves alpha alone, so a pressed button is no more
    // see-through.
    EXPECT_NEAR(pressed.w, 0.8f, 0.01f);
    EXPECT_EQ(list.QuadColor(1), Color(1, 1, 1, 1));

    Pointer::Release();
    engine.Step();
    Build();
    // The original colour is back after the release, so the darkening is applied to the quad and
    // never written to the Image.
    EXPECT_TRUE(Near(list.QuadColor(0), Color(1, 0.5f, 0.2f, 0.8f)));
}

TEST_F(UiBatchBuilderTest, AHighDpiDrawableScalesRectsAndText) {
    Entity& canvas = MakeCanvas(engine, "Hud");
    Element(canvas, "Box", 0.1f, Box({100, 200}, {400, 300}));
    Label(canvas, "W", Box({0, 0}, {400, 300})).fontSize = 48;
    Build({540, 960});
    // Kept as a copy, because the next build overwrites the list.
    const Rect glyph1x = list.QuadRect(1);
    Build({1080, 1920});
    // At twice the pixels a canvas unit is exactly one pixel, so the rect equals its layout
    // numbers.
    EXPECT_EQ(list.QuadRect(0), (Rect{{100, 200}, {400, 300}}));
    EXPECT_NEAR(list.QuadRect(1).size.x, 2 * glyph1x.size.x, 1e-3);
    // 48 canvas units at half a pixel each, doubled: the bake size exactly.
    EXPECT_NEAR(list.QuadRect(1).size.y, FontAtlas::Default().Find(U'W')->offsetMax.y, 1e-3);
}

TEST_F(UiBatchBuilderTest, AWarmBuildAllocatesNothing) {
    Entity& canvas = MakeCanvas(engine, "Hud");
    for (int i = 0; i < 6; ++i) Element(canvas, "Image", 0.1f, Box({i * 100.0f, 0}, {80, 80}));
    Label(canvas, "Score 1234\nTime 0:42");
    // The first two builds warm things up, so that the storage already has the size this hierarchy
    // needs. Only the third is measured.
    Build();
    Build();
    const uint64_t before = test::AllocationCount();
    Build();
    EXPECT_EQ(test::AllocationCount(), before);
    // The 17 glyphs are 5 + 4 for "Score 1234" and 4 + 4 for "Time 0:42".
    EXPECT_EQ(list.QuadCount(), 6u + 17u); // spaces and line breaks have no quad
}

} // namespace
} // namespace sb

namespace sb {
namespace {

// The pass may be installed before any engine runs (or outlive one); it then has nothing to draw
// and must not reach for GL.
TEST(UiRenderer, WithoutAnEngineItDrawsNothing) {
    // Stops if an engine is still alive, since the test would then not cover the case it is about.
    ASSERT_EQ(Engine::CurrentOrNull(), nullptr);
    UiRenderer renderer;
    // No window or context is created in this test, so the call has to return before it needs one.
    renderer.Draw({540, 960});
    EXPECT_EQ(renderer.LastDrawList().QuadCount(), 0u);
}

} // namespace
} // namespace sb
