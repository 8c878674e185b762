/*
 * Builds small canvases in code, feeds the pointer by hand and checks who hears of it. Recorders,
 * button clicks and the meddling handler append "name:event" strings to one log, so comparing that
 * log with a literal checks receivers, order and silence together. Pointer calls reach the UI when
 * the engine steps, so a test that needs a press, a move and a release in separate frames must
 * step between them. Positions given to the pointer are screen pixels, while boxes are in canvas
 * units, twice as fine on the default screen.
 */
#include "platform/ui/UiEventSystem.h"

#include "UiBuilder.h"
#include "core/AllocationCounting.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace sb {
namespace {

using Log = std::vector<std::string>;
using test::Box;
using test::MakeCanvas;
using test::MakeElement;
using test::Stretch;

// On the default 540 x 960 screen a canvas unit is half a pixel: a box at canvas (100, 200) of
// 400 x 300 covers screen pixels (50, 100) to (250, 250).
Entity& Recorded(Entity& e, Log& log) {
    // The recorder adds entries such as "Ok:down", "Ok:up" and "Ok:cancel". Calling this twice on
    // one entity gives it two recorders, and each logs.
    e.AddComponent<test::PointerRecorder>(log);
    return e;
}
Button& WithButton(Entity& e, Log& log) {
    auto& b = e.AddComponent<Button>();
    // The subscriber holds references to the log and the entity, so both must still be alive
    // whenever the button can click.
    b.OnClick.Subscribe([&log, &e] { log.push_back(e.Name() + ":click"); });
    return b;
}

// The two helpers fill in the fixture's own log. Tables that build an engine for each row use the
// free functions and pass a log instead.
class UiInputTest : public ::testing::Test {
protected:
    // The sb:: is needed: inside the class the member hides the free function of the same name,
    // and the two-argument call would not compile.
    Entity& Recorded(Entity& e) { return sb::Recorded(e, log); }
    Button& WithButton(Entity& e) { return sb::WithButton(e, log); }

    Engine engine;
    Log log;
};

TEST_F(UiInputTest, TheTopmostHitTestableElementTakesThePress) {
    Entity& back = MakeCanvas(engine, "BackCanvas", 0);
    Recorded(MakeElement(engine, back, "Background", Stretch));
    Entity& front = MakeCanvas(engine, "FrontCanvas", 5);
    // Panel covers pixels 50..250 by 100..250, so it shares 200..250 in both directions with
    // Later. The points (220, 220) and (240, 240) lie in that overlap and go to Later, the sibling
    // made after it.
    Entity& panel = Recorded(MakeElement(engine, front, "Panel", Box({100, 200}, {400, 300})));
    Recorded(MakeElement(engine, panel, "Child", Box({0, 0}, {100, 100})));        // px 50..100, 100..150
    Recorded(MakeElement(engine, front, "Later", Box({400, 400}, {200, 200})));     // px 200..300, 200..300
    // The label fills the front canvas and is its last child. If it took hits, each row would find
    // it first, meet no handler there, and log nothing.
    Entity& label = MakeElement(engine, front, "Label", Box({0, 0}, {1080, 1920}), false);
    label.AddComponent<Text>().text = "over everything, yet not hit-testable";
    Entity& back2 = MakeCanvas(engine, "SameOrderLater", 0); // equal order: above BackCanvas
    Recorded(MakeElement(engine, back2, "Corner", Box({0, 1800}, {100, 120})));     // px 0..50, 900..960

    struct Row {
        Vec2 at;
        const char* receiver;
    };
    // Among the rows, (60, 110) lies in both Child and Panel and the child wins. (10, 950) is
    // canvas (20, 1900), inside Corner, which beats Background although both canvases have order
    // 0.
    for (const Row& r : {Row{{60, 110}, "Child"}, Row{{150, 120}, "Panel"}, Row{{220, 220}, "Later"},
                         Row{{240, 240}, "Later"}, Row{{400, 500}, "Background"}, Row{{10, 950}, "Corner"},
                         Row{{250, 150}, "Background"}}) { // right edge of Panel is outside it
        log.clear();
        test::Tap(engine, r.at);
        EXPECT_EQ(log, (Log{std::string(r.receiver) + ":down", std::string(r.receiver) + ":up"}))
            << r.at.x << "," << r.at.y;
    }
}

TEST_F(UiInputTest, APressBubblesToTheNearestHandlerAndEveryHandlerThereHearsIt) {
    Entity& canvas = MakeCanvas(engine, "Canvas");
    // The nested calls put two recorders on Card, so each event must appear twice. Both downs come
    // before either up.
    Entity& card = Recorded(Recorded(MakeElement(engine, canvas, "Card", Box({0, 0}, {400, 400}))));
    Entity& icon = MakeElement(engine, card, "Icon", Box({0, 0}, {100, 100}));
    MakeElement(engine, icon, "Glyph", Box({0, 0}, {50, 50}));
    // Pixel (10, 10) is canvas (20, 20), inside Glyph's 50 unit square. The search climbs from
    // Glyph past Icon and stops at Card.
    test::Tap(engine, {10, 10}); // on Glyph: nothing there or on Icon handles it
    EXPECT_EQ(log, (Log{"Card:down", "Card:down", "Card:up", "Card:up"}));
}

// A covers pixels 0..100 and B 200..300 across, both 0..100 high. The receiver is fixed at the
// press: B, crossed on the way, hears nothing, and the release over empty screen still reaches A.
TEST_F(UiInputTest, TheUpGoesToTheDownReceiverWhereverThePointerIs) {
    Entity& canvas = MakeCanvas(engine, "Canvas");
    Recorded(MakeElement(engine, canvas, "A", Box({0, 0}, {200, 200})));
    Recorded(MakeElement(engine, canvas, "B", Box({400, 0}, {200, 200})));
    Pointer::Press({50, 50});
    engine.Step();
    Pointer::Move({250, 50}); // over B
    engine.Step();
    Pointer::Move({500, 900}); // over nothing
    Pointer::Release();
    engine.Step();
    EXPECT_EQ(log, (Log{"A:down", "A:up"}));
}

// These elements carry buttons but no recorders, so the log can hold nothing but clicks. An empty
// expected log therefore also shows that the other button stayed silent.
TEST(UiInputTableTest, AClickNeedsDownAndUpOnTheSameInteractableButton) {
    Log log;
    struct Row {
        const char* what;
        Vec2 down, up;
        bool interactable, cancel;
        Log want;
    };
    // In pixels Ok covers 0..100 both ways, its icon 0..30, and Other 200..300 by 0..100. So (50,
    // 50) is on Ok beside the icon, (10, 10) is on the icon, and (400, 800) is on nothing.
    const Vec2 on{50, 50}, onIcon{10, 10}, off{400, 800}, other{250, 50};
    const Row rows[] = {
        {"tap on it", on, on, true, false, {"Ok:click"}},
        {"released on its icon", on, onIcon, true, false, {"Ok:click"}},
        {"slid off before release", on, off, true, false, {}},
        {"slid onto another button", on, other, true, false, {}},
        {"pressed on another, released on it", other, on, true, false, {}},
        {"not interactable", on, on, false, false, {}},
        {"cancelled", on, on, true, true, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A new engine for each row keeps the elements and pointer state of one case out of the
        // next.
        Engine run;
        log.clear();
        Entity& canvas = MakeCanvas(run, "Canvas");
        Entity& ok = MakeElement(run, canvas, "Ok", Box({0, 0}, {200, 200}));
        WithButton(ok, log).interactable = r.interactable;
        // The icon has no handler of its own. A release on it still counts as a release on Ok,
        // because the search climbs to the button.
        MakeElement(run, ok, "Icon", Box({0, 0}, {60, 60}));
        WithButton(MakeElement(run, canvas, "Other", Box({400, 0}, {200, 200})), log);
        Pointer::Press(r.down);
        run.Step();
        Pointer::Move(r.up);
        run.Step();
        // Cancel ends the press just as a release would, but must not click even though the
        // pointer is still over Ok.
        r.cancel ? Pointer::Cancel() : Pointer::Release();
        run.Step();
        EXPECT_EQ(log, r.want);
    }
}

// The receiver is told of the cancel in place of the up, so a handler that started something on
// the down can end it. The button leaves its pressed state too, without a click.
TEST_F(UiInputTest, ACancelledPressStillEndsAtItsReceiver) {
    Entity& canvas = MakeCanvas(engine, "Canvas");
    Entity& ok = Recorded(MakeElement(engine, canvas, "Ok", Box({0, 0}, {200, 200})));
    Button& button = WithButton(ok);
    Pointer::Press({50, 50});
    engine.Step();
    EXPECT_TRUE(button.IsPressed());
    Pointer::Cancel();
    engine.Step();
    EXPECT_FALSE(button.IsPressed());
    EXPECT_EQ(log, (Log{"Ok:down", "Ok:cancel"}));
}

TEST_F(UiInputTest, ATapWithinOneFrameClicksAndANonInteractableButtonStillBlocks) {
    Entity& canvas = MakeCanvas(engine, "Canvas");
    Recorded(MakeElement(engine, canvas, "Back", Stretch));
    Button& ok = WithButton(MakeElement(engine, canvas, "Ok", Box({0, 0}, {200, 200})));
    // No step runs between press and release, so one frame has to deliver both. Reading just the
    // pointer's final state would miss the tap.
    Pointer::Press({50, 50});
    Pointer::Release();
    engine.Step();
    EXPECT_EQ(log, (Log{"Ok:click"}));
    log.clear();
    // Ok has no recorder, and Back lies under it with one. Had the press passed through the dead
    // button, Back would have logged it.
    ok.interactable = false;
    test::Tap(engine, {50, 50});
    EXPECT_FALSE(ok.IsPressed());
    EXPECT_TRUE(log.empty()); // neither a click nor a fall-through to Back
}

TEST(UiInputTableTest, WhatIsSwitchedOffReceivesNothing) {
    Log log;
    struct Row {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        // They get the canvas and the element as arguments.
        void (*switchOff)(Entity& canvas, Entity& element);
        bool fallsThrough = true; // else the element still blocks what is below it
    };
    const Row rows[] = {
        {"canvas component disabled", [](Entity& c, Entity&) { c.GetComponent<Canvas>()->SetEnabled(false); }},
        {"canvas entity inactive", [](Entity& c, Entity&) { c.SetActive(false); }},
        {"element inactive", [](Entity&, Entity& e) { e.SetActive(false); }},
        {"image disabled", [](Entity&, Entity& e) { e.GetComponent<Image>()->SetEnabled(false); }},
        {"image not a raycast target", [](Entity&, Entity& e) { e.GetComponent<Image>()->raycastTarget = false; }},
        {"handler disabled: the image still blocks",
         [](Entity&, Entity& e) { e.GetComponent<test::PointerRecorder>()->SetEnabled(false); }, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Engine run;
        log.clear();
        // Under has the lower order, -1 against 1, so Below can receive the tap only when Top no
        // longer takes the hit.
        Entity& under = MakeCanvas(run, "Under", -1);
        Recorded(MakeElement(run, under, "Below", Stretch), log);
        Entity& canvas = MakeCanvas(run, "Canvas", 1);
        Entity& e = Recorded(MakeElement(run, canvas, "Top", Stretch), log);
        r.switchOff(canvas, e);
        test::Tap(run, {100, 100});
        // With just the handler disabled, Top's image is still the hit and no enabled handler is
        // found on it or above it. The search does not go on to the canvas below, so the log stays
        // empty.
        EXPECT_EQ(log, (r.fallsThrough ? Log{"Below:down", "Below:up"} : Log{}));
    }
}

TEST_F(UiInputTest, AReceiverDestroyedMidPressIsLetGo) {
    Entity& canvas = MakeCanvas(engine, "Canvas");
    Entity& ok = Recorded(MakeElement(engine, canvas, "Ok", Box({0, 0}, {200, 200})));
    WithButton(ok);
    Pointer::Press({50, 50});
    engine.Step();
    Destroy(ok);
    // This step runs with the button still held and its receiver destroyed. Neither an up nor a
    // cancel is logged for it, then or at the release.
    engine.Step();
    Pointer::Release();
    engine.Step();
    EXPECT_EQ(log, (Log{"Ok:down"}));
    EXPECT_EQ(UiEventSystem::Get().PressedEntity(), nullptr);
    // The next press starts afresh.
    Recorded(MakeElement(engine, canvas, "Next", Stretch));
    // This is the same point as before, now covered by Next. A leftover from the broken press
    // would show up as a missing or extra entry.
    test::Tap(engine, {50, 50});
    EXPECT_EQ(log, (Log{"Ok:down", "Next:down", "Next:up"}));
}

// Does `act` inside its pointer hook, then logs the hook like a recorder would. Added before the
// button, so it runs first on its entity.
struct Meddler : Component, IPressHandler, IReleaseHandler {
    // Either action may be empty, which means that hook only logs. The test is needed because
    // calling an empty std::function throws.
    Meddler(Log& l, std::function<void(Entity&)> down, std::function<void(Entity&)> up)
        : log(&l), onDown(std::move(down)), onUp(std::move(up)) {}
    void OnPointerDown(const PointerEventData&) override {
        // The action runs before the log entry, so the entry shows that the hook ran to its end
        // even when the action hid or destroyed its own entity.
        if (onDown) onDown(GetEntity());
        log->push_back(GetEntity().Name() + ":down");
    }
    void OnPointerUp(const PointerEventData&) override {
        if (onUp) onUp(GetEntity());
        log->push_back(GetEntity().Name() + ":up");
    }
    Log* log;
    std::function<void(Entity&)> onDown, onUp;
};

// What a pointer handler does to the UI does not move the press or release it was called for:
// both were looked up before any handler ran. Handlers it switched off on the same entity are
// skipped, and what it creates takes part from the next press.
TEST(UiHandlerContract, WhatAHandlerChangesHoldsFromTheNextPress) {
    using Act = std::function<void(Entity&)>;
    struct Row {
        const char* what;
        Act down, up;
        Log expected;
    };
    // The rows are built before the engine they run on exists, so the action asks for the current
    // engine when it is called. Order 5 puts the overlay above the canvas under test.
    auto cover = [](Entity&) {
        Engine& engine = Engine::Current();
        MakeElement(engine, MakeCanvas(engine, "Overlay", 5), "Cover", Stretch);
    };
    // An empty pair of braces stands for no action. Covering on the release still clicks, since
    // the target was found beforehand. Covering on the press does not: the up goes to Ok, the
    // down's receiver, but the lookup at the release finds Cover. Moving the button to (600, 1200)
    // puts it at pixels 300..400 by 600..700, well away from the tap.
    const Row rows[] = {
        {"moving the button away on the release", {},
         [](Entity& ok) { ok.GetComponent<UiRect>()->anchoredPosition = {600, 1200}; },
         {"Ok:down", "Ok:up", "Ok:click"}},
        {"covering it with a new canvas on the release", {}, cover, {"Ok:down", "Ok:up", "Ok:click"}},
        {"covering it on the press blocks only the click", cover, {}, {"Ok:down", "Ok:up"}},
        {"destroying it on the release", {}, [](Entity& ok) { Destroy(ok); }, {"Ok:down", "Ok:up", "Ok:click"}},
        {"disabling the button on the release", {},
         [](Entity& ok) { ok.GetComponent<Button>()->SetEnabled(false); }, {"Ok:down", "Ok:up"}},
        {"hiding it on the press", [](Entity& ok) { ok.SetActive(false); }, {}, {"Ok:down"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Engine engine;
        Log log;
        Entity& canvas = MakeCanvas(engine, "Canvas");
        Entity& ok = MakeElement(engine, canvas, "Ok", Box({0, 0}, {200, 200}));
        ok.AddComponent<Meddler>(log, r.down, r.up);
        WithButton(ok, log);
        test::Tap(engine, {50, 50});
        EXPECT_EQ(log, r.expected);
    }
}

// The usual screen change: a click that replaces its screen with one whose button lies under the
// same finger. The new button hears nothing of that tap, and clicks on the next.
TEST_F(UiInputTest, AScreenOpenedByAClickIgnoresTheTapThatOpenedIt) {
    Entity& first = MakeCanvas(engine, "First");
    Entity& ok = MakeElement(engine, first, "Ok", Box({0, 0}, {200, 200}));
    Recorded(ok);
    // This is a second subscriber, beside the one that logs the click. It tears down the screen
    // from inside the button's own click, while the release is still being handled.
    WithButton(ok).OnClick.Subscribe([&] {
        Destroy(first);
        Entity& second = MakeCanvas(engine, "Second");
        // Next takes the same box as Ok, so the same tap position hits it. It logs nothing until
        // the second tap.
        Entity& next = Recorded(MakeElement(engine, second, "Next", Box({0, 0}, {200, 200})));
        WithButton(next);
    });
    test::Tap(engine, {50, 50});
    EXPECT_EQ(log, (Log{"Ok:down", "Ok:up", "Ok:click"}));
    log.clear();
    test::Tap(engine, {50, 50});
    EXPECT_EQ(log, (Log{"Next:down", "Next:up", "Next:click"}));
}

TEST_F(UiInputTest, ASteadyFrameWithThePointerHeldAllocatesNothing) {
    Entity& canvas = MakeCanvas(engine, "Canvas");
    Entity& ok = Recorded(MakeElement(engine, canvas, "Ok", Stretch));
    WithButton(ok);
    // Room is reserved up front so that growth of the test's own log cannot count as an
    // allocation.
    log.reserve(8);
    Pointer::Press({100, 100});
    // The first steps deliver the press and let buffers grow to their working size before the
    // count is taken.
    for (int i = 0; i < 5; ++i) engine.Step(); // warm
    const uint64_t before = test::AllocationCount();
    for (int i = 0; i < 60; ++i) {
        // The pointer moves one pixel each frame, from x 100 to 159, so the path for a moving held
        // pointer is measured and not just an idle one. Ok fills the canvas, so it stays under the
        // pointer.
        Pointer::Move({100.0f + static_cast<float>(i), 100.0f});
        engine.Step();
    }
    EXPECT_EQ(test::AllocationCount() - before, 0u);
    // Without these two checks the test could pass on a press that had been dropped and left
    // nothing to do.
    EXPECT_TRUE(Pointer::IsPressed());
    EXPECT_TRUE(ok.GetComponent<Button>()->IsPressed());
}

} // namespace
} // namespace sb
