/*
 * Hands hand-made SDL events to WindowInput and checks what the pointer, the keyboard, the screen
 * size and the window's hooks make of them. Most tests go through Rig, which installs the input on
 * its own engine, passes it the events and then steps once. The pointer and keyboard answers about
 * "this frame" describe that last step, so they have to be read before the next Feed. Two tests
 * put their event on SDL's own queue instead, to cover polling and the order of the systems within
 * a frame.
 */
#include "platform/window/WindowInput.h"

#include "platform/Engine.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Pointer.h"
#include "platform/input/PointerInput.h"
#include "platform/input/Screen.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

namespace sb {
namespace {

using Sizes = WindowInput::Sizes;
using K = PointerInput::Transition::Kind;

// Positions are in window units with y down, as SDL reports them. `which` tells a real mouse, here
// 0, from the copies SDL makes of touches, which carry SDL_TOUCH_MOUSEID.
SDL_Event MouseButton(Uint32 type, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}
SDL_Event MouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}
// Unlike the mouse's, a finger's position is a fraction of the window, 0 to 1, with y down.
// Passing SDL_MOUSE_TOUCHID as `touch` makes it a touch SDL derived from the mouse.
SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y, SDL_TouchID touch = 1) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}
SDL_Event Window(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    return e;
}
// Fills in both the key's symbol and the scancode SDL's current layout gives it, so the event
// looks complete whichever of the two is read.
SDL_Event Key(Uint32 type, SDL_Keycode sym, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    e.key.repeat = repeat;
    return e;
}
// Leaves the symbol at 0, so only code that goes by the scancode can recognise the key.
SDL_Event Scan(Uint32 type, SDL_Scancode code, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = code;
    e.key.repeat = repeat;
    return e;
}
SDL_Event App(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

// An engine with the window input installed, and a record of what its hooks were told. The hooks
// and the size query capture `this`, so a Rig must stay where it was built and can't be copied or
// moved.
struct Rig {
    Engine engine;
    // Queried through the lambda given to Install, so a test resizes the window by assigning here
    // and then feeding the event.
    Sizes sizes;
    std::vector<std::pair<int, int>> resizes;
    int toggles = 0;
    WindowInput* input = nullptr;

    explicit Rig(Sizes s = {540, 960, 540, 960}) : sizes(s) {
        WindowInput::Hooks hooks;
        hooks.resized = [this](int w, int h) { resizes.emplace_back(w, h); };
        hooks.toggleOverlay = [this] { ++toggles; };
        input = &WindowInput::Install(engine, [this] { return sizes; }, std::move(hooks));
    }
    // Bypasses SDL's queue: the events are handled in the order given and all fall into the one
    // frame that the step completes.
    void Feed(std::initializer_list<SDL_Event> events) {
        for (const SDL_Event& e : events) input->Handle(e);
        engine.Step();
    }
    // What happened to the pointer in the last step. It keeps the kinds alone, so telling a
    // cancelled release from a real one takes FrameTransitions itself.
    std::vector<K> Transitions() const {
        std::vector<K> kinds;
        for (auto& t : PointerInput::Get().FrameTransitions()) kinds.push_back(t.kind);
        return kinds;
    }
};

TEST(WindowInputTest, MouseReachesThePointerInDrawablePixelsWithYUp) {
    struct Row {
        Sizes sizes;
        int x, y;
        Vec2 screen;
    };
    // Each axis is scaled by drawable over window size, then y is turned over. For the 1080 x 1920
    // row, (100, 300) becomes (200, 600) and then y = 1920 - 600 = 1320; at 1.5 it is (150, 450)
    // and y = 1440 - 450 = 990.
    const Row rows[] = {
        {{540, 960, 540, 960}, 0, 0, {0, 960}},         // top-left corner is the top edge
        {{540, 960, 540, 960}, 100, 300, {100, 660}},
        {{540, 960, 1080, 1920}, 100, 300, {200, 1320}}, // retina: twice the pixels
        {{540, 960, 810, 1440}, 100, 300, {150, 990}},   // fractional scale
        {{0, 0, 540, 960}, 100, 300, {100, 660}},        // no window size reported: scale one
    };
    for (const Row& r : rows) {
        Rig rig(r.sizes);
        EXPECT_EQ(Screen::Width(), r.sizes.drawableWidth);
        EXPECT_EQ(Screen::Height(), r.sizes.drawableHeight);
        rig.Feed({MouseButton(SDL_MOUSEBUTTONDOWN, r.x, r.y)});
        EXPECT_TRUE(Pointer::PressedThisFrame());
        EXPECT_EQ(Pointer::Position(), Vec3(r.screen, 0)) << r.sizes.drawableWidth << " at " << r.x << "," << r.y;
        // Moves off the pressed spot, so the position checked after the release can't be left over
        // from the press.
        rig.Feed({MouseMotion(r.x + 10, r.y + 20)});
        EXPECT_TRUE(Pointer::IsPressed());
        rig.Feed({MouseButton(SDL_MOUSEBUTTONUP, r.x, r.y)});
        EXPECT_EQ(rig.Transitions(), std::vector<K>{K::Up});
        EXPECT_EQ(Pointer::Position(), Vec3(r.screen, 0)); // released where the button came up
    }
}

TEST(WindowInputTest, PolledEventsReachThePointerInTheSameFrame) {
    // The queue needs just the events subsystem, with no window or video driver.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    {
        // The inner scope ends the rig, and its engine with it, before SDL's events are shut down.
        Rig rig;
        SDL_Event down = MouseButton(SDL_MOUSEBUTTONDOWN, 10, 960 - 20);
        SDL_PushEvent(&down);
        // A plain step and no Feed: the engine itself has to poll the queue, and do so before the
        // pointer works out its frame.
        rig.engine.Step();
        EXPECT_TRUE(Pointer::PressedThisFrame());
        EXPECT_EQ(Pointer::Position(), Vec3(10, 20, 0));
    }
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST(WindowInputTest, InstalledAfterThePointerIsInUseItsEventsStillReachThePointerInTheSameFrame) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    {
        // No Rig here, since that installs the input before anything has touched the pointer.
        Engine engine;
        Pointer::Press({1, 1}); // the pointer system is created first, so the window's row must order them
        Pointer::Release();
        // Uses up the press and release above, so the press seen later can only come from SDL.
        engine.Step();
        WindowInput::Install(engine, [] { return Sizes{540, 960, 540, 960}; }, {});
        SDL_Event down = MouseButton(SDL_MOUSEBUTTONDOWN, 10, 960 - 20);
        SDL_PushEvent(&down);
        engine.Step();
        EXPECT_TRUE(Pointer::PressedThisFrame());
        EXPECT_EQ(Pointer::Position(), Vec3(10, 20, 0));
    }
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST(WindowInputTest, ATouchAndItsMouseCopyCountOnceAndOnlyTheFirstFingerDrives) {
    Rig rig({540, 960, 1080, 1920});
    // A mouse copy may come before its touch: on its own it neither moves nor presses.
    rig.Feed({MouseMotion(30, 40, SDL_TOUCH_MOUSEID), MouseButton(SDL_MOUSEBUTTONDOWN, 30, 40, SDL_TOUCH_MOUSEID)});
    EXPECT_TRUE(rig.Transitions().empty());
    EXPECT_EQ(Pointer::Position(), Vec3(0));
    // The finger is at half the width and a quarter of the height: 0.5 * 1080 = 540 and 1920 -
    // 0.25 * 1920 = 1440. Its mouse copy at (270, 240) is the same spot at scale two, so just the
    // single Down shows that it wasn't counted again.
    rig.Feed({Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f), MouseButton(SDL_MOUSEBUTTONDOWN, 270, 240, SDL_TOUCH_MOUSEID)});
    EXPECT_EQ(rig.Transitions(), std::vector<K>{K::Down});
    EXPECT_EQ(Pointer::Position(), Vec3(540, 1440, 0));

    // A second finger, the touch's mouse copy moving, and a right click leave the drag alone.
    rig.Feed({Finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f), MouseMotion(10, 10, SDL_TOUCH_MOUSEID),
              MouseButton(SDL_MOUSEBUTTONDOWN, 5, 5, 0, SDL_BUTTON_RIGHT), Finger(SDL_FINGERUP, 8, 0.9f, 0.9f),
              Finger(SDL_FINGERMOTION, 7, 0.25f, 0.5f)});
    EXPECT_TRUE(rig.Transitions().empty());
    EXPECT_TRUE(Pointer::IsPressed());
    // Finger 7 alone set this: 0.25 * 1080 = 270 and 1920 - 0.5 * 1920 = 960. Finger 8 lifting
    // didn't end the drag either.
    EXPECT_EQ(Pointer::Position(), Vec3(270, 960, 0));

    // Touches SDL makes up from the mouse do not count either.
    rig.Feed({Finger(SDL_FINGERUP, 7, 0.25f, 0.5f), MouseButton(SDL_MOUSEBUTTONUP, 135, 480, SDL_TOUCH_MOUSEID),
              Finger(SDL_FINGERDOWN, 1, 0.1f, 0.1f, SDL_MOUSE_TOUCHID)});
    EXPECT_EQ(rig.Transitions(), std::vector<K>{K::Up});
    EXPECT_FALSE(Pointer::IsPressed());
}

// Each way of leaving the player's sight: the drag is cancelled and the keyboard hears the focus
// go, once; coming back is heard too.
TEST(WindowInputTest, LosingFocusOrBeingHiddenCancelsADragWithoutAClickAndTellsTheKeyboard) {
    struct Row {
        SDL_Event leave, back;
        // Whether this way of leaving also counts as hidden. A window that merely lost the focus
        // may still be in view, so that row expects false.
        bool hidden;
    };
    const Row rows[] = {
        {Window(SDL_WINDOWEVENT_FOCUS_LOST), Window(SDL_WINDOWEVENT_FOCUS_GAINED), false},
        {Window(SDL_WINDOWEVENT_MINIMIZED), Window(SDL_WINDOWEVENT_RESTORED), true},
        {Window(SDL_WINDOWEVENT_HIDDEN), Window(SDL_WINDOWEVENT_SHOWN), true},
        {App(SDL_APP_WILLENTERBACKGROUND), App(SDL_APP_DIDENTERFOREGROUND), true},
        {App(SDL_APP_DIDENTERBACKGROUND), App(SDL_APP_DIDENTERFOREGROUND), true},
    };
    for (const Row& r : rows) {
        // Window events share one type, so the trace names their sub-event, and the type for the
        // others.
        SCOPED_TRACE(r.leave.type == SDL_WINDOWEVENT ? int(r.leave.window.event) : int(r.leave.type));
        Rig rig;
        Time::SetTimeScale(0.1f);
        // Fed on its own, so the drag is already under way when the next frame takes the focus
        // away.
        rig.Feed({MouseButton(SDL_MOUSEBUTTONDOWN, 100, 100)});
        // A phone going to the background says so twice (will, did): one loss.
        rig.Feed({MouseMotion(200, 300), r.leave, r.leave});
        EXPECT_TRUE(Pointer::CancelledThisFrame());
        // Fatal, because the next line indexes the first transition. The cancelled drag still ends
        // in an Up, and its flag is what keeps it from being a click.
        ASSERT_EQ(rig.Transitions(), std::vector<K>{K::Up});
        EXPECT_TRUE(PointerInput::Get().FrameTransitions()[0].cancelled);
        EXPECT_TRUE(Keyboard::FocusLostThisFrame());
        EXPECT_FALSE(Keyboard::HasFocus());
        EXPECT_EQ(rig.input->Hidden(), r.hidden);
        EXPECT_FLOAT_EQ(Time::TimeScale(), 0.1f); // slow motion stays for the player to pick up

        // The button still held comes up later: no second release, and moves do not press.
        rig.Feed({r.back, MouseMotion(210, 310), MouseButton(SDL_MOUSEBUTTONUP, 210, 310)});
        EXPECT_TRUE(rig.Transitions().empty());
        EXPECT_FALSE(rig.input->Hidden());
        EXPECT_TRUE(Keyboard::FocusGainedThisFrame());
        EXPECT_TRUE(Keyboard::HasFocus());
    }
}

// The game's keys go by where they sit (scancodes), once per press; the app's own (F3, M) and
// the rest reach no game key.
TEST(WindowInputTest, TheGamesKeysReachTheKeyboardByScancodeOncePerPress) {
    struct Row {
        SDL_Scancode code;
        std::optional<sb::Key> key;
    };
    // Two physical keys may share one game key, as Return and the keypad's Enter do. The rows
    // without a key are those the game must not hear.
    const Row rows[] = {{SDL_SCANCODE_ESCAPE, sb::Key::Escape}, {SDL_SCANCODE_AC_BACK, sb::Key::Back},
                        {SDL_SCANCODE_P, sb::Key::P},           {SDL_SCANCODE_RETURN, sb::Key::Enter},
                        {SDL_SCANCODE_KP_ENTER, sb::Key::Enter}, {SDL_SCANCODE_SPACE, sb::Key::Space},
                        {SDL_SCANCODE_F3, std::nullopt},        {SDL_SCANCODE_M, std::nullopt}};
    for (const Row& r : rows) {
        SCOPED_TRACE(SDL_GetScancodeName(r.code));
        Rig rig;
        // A press and its repeat within one frame must still count as one.
        rig.Feed({Scan(SDL_KEYDOWN, r.code), Scan(SDL_KEYDOWN, r.code, 1)});
        int pressed = 0;
        // Adds up every game key, so a press that also reached a wrong key would show as 2.
        for (int k = 0; k < static_cast<int>(sb::Key::Count); ++k) pressed += Keyboard::PressedThisFrame(static_cast<sb::Key>(k));
        EXPECT_EQ(pressed, r.key ? 1 : 0);
        if (!r.key) continue;
        EXPECT_TRUE(Keyboard::IsDown(*r.key));
        // The same in a later frame: the key stays down, but holding it isn't a new press.
        rig.Feed({Scan(SDL_KEYDOWN, r.code, 1)});
        EXPECT_FALSE(Keyboard::PressedThisFrame(*r.key)) << "a repeat is no press";
        rig.Feed({Scan(SDL_KEYUP, r.code)});
        EXPECT_TRUE(Keyboard::ReleasedThisFrame(*r.key));
        EXPECT_FALSE(Keyboard::IsDown(*r.key));
    }
}

TEST(WindowInputTest, ResizeUpdatesScreenAndTheRendererAndRescalesTheMouse) {
    Rig rig({540, 960, 1080, 1920});
    // Changed before the event is fed, because the sizes are asked for through the query and the
    // event made here carries none.
    rig.sizes = {720, 1280, 1440, 2560};
    rig.Feed({Window(SDL_WINDOWEVENT_SIZE_CHANGED)});
    EXPECT_EQ(Screen::Width(), 1440);
    EXPECT_EQ(Screen::Height(), 2560);
    EXPECT_EQ(rig.resizes, (std::vector<std::pair<int, int>>{{1440, 2560}}));

    rig.Feed({MouseButton(SDL_MOUSEBUTTONDOWN, 100, 1280)});
    // Still scale two, but against the new height: y = 2560 - 2 * 1280 = 0, the bottom edge.
    EXPECT_EQ(Pointer::Position(), Vec3(200, 0, 0));

    // A minimised window reporting nothing, or the same size again, changes nothing.
    rig.sizes = {0, 0, 0, 0};
    rig.Feed({Window(SDL_WINDOWEVENT_SIZE_CHANGED)});
    rig.sizes = {720, 1280, 1440, 2560};
    rig.Feed({Window(SDL_WINDOWEVENT_SIZE_CHANGED)});
    EXPECT_EQ(Screen::Width(), 1440);
    // Still the single entry from the first resize: neither the empty size nor the repeated one
    // reached the hook.
    EXPECT_EQ(rig.resizes.size(), 1u);
}

TEST(WindowInputTest, CloseRequestsRaiseTheQuitFlagAndF3TogglesTheOverlayOncePerPress) {
    // Quitting the app and closing the window raise the same flag. Each gets a fresh rig, so the
    // flag is seen to start out false.
    for (const SDL_Event& quit : {SDL_Event{SDL_QUIT}, Window(SDL_WINDOWEVENT_CLOSE)}) {
        Rig rig;
        EXPECT_FALSE(rig.input->QuitRequested());
        rig.Feed({quit});
        EXPECT_TRUE(rig.input->QuitRequested());
    }
    Rig rig;
    // F3 goes down, repeats and comes up, which makes one toggle. F4 must add none.
    rig.Feed({Key(SDL_KEYDOWN, SDLK_F3), Key(SDL_KEYDOWN, SDLK_F3, 1), Key(SDL_KEYUP, SDLK_F3), Key(SDL_KEYDOWN, SDLK_F4)});
    EXPECT_EQ(rig.toggles, 1);
}

} // namespace
} // namespace sb
