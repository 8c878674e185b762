#include "platform/window/WindowInput.h"

#include "platform/Engine.h"
#include "platform/input/Keyboard.h"
#include "platform/input/KeyboardInput.h"
#include "platform/input/Pointer.h"
#include "platform/input/PointerInput.h"
#include "platform/input/Screen.h"

#include <SDL.h>

#include <optional>


namespace sb {

WindowInput& WindowInput::Install(Engine& engine, SizeSource sizes, Hooks hooks) {
    WindowInput& input = engine.AddSystem<WindowInput>(std::move(sizes), std::move(hooks));
    PointerInput::Get();
    KeyboardInput::Get();
    Screen::SetSize(input.sizes_.drawableWidth, input.sizes_.drawableHeight);
    return input;
}

WindowInput::WindowInput(SizeSource sizes, Hooks hooks) : sizeSource_(std::move(sizes)), hooks_(std::move(hooks)) {
    if (sizeSource_) sizes_ = sizeSource_();
}

void WindowInput::PollInput() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) Handle(e);
}

void WindowInput::WaitForEvents(int timeoutMs) {
    SDL_Event e;
    if (!SDL_WaitEventTimeout(&e, timeoutMs)) return;
    Handle(e);
    PollInput();
}

// Mouse events come in window coordinates; the pointer lives in drawable pixels with y up. A
// window reported as 0 wide (some platforms, while minimised) keeps a scale of one.
void WindowInput::MouseAt(int x, int y, float& sx, float& sy) const {
    const float kx = sizes_.windowWidth > 0 ? float(sizes_.drawableWidth) / float(sizes_.windowWidth) : 1.0f;
    const float ky = sizes_.windowHeight > 0 ? float(sizes_.drawableHeight) / float(sizes_.windowHeight) : 1.0f;
    sx = float(x) * kx;
    sy = float(sizes_.drawableHeight) - float(y) * ky;
}

void WindowInput::FingerAt(float nx, float ny, float& sx, float& sy) const {
    sx = nx * float(sizes_.drawableWidth);
    sy = float(sizes_.drawableHeight) - ny * float(sizes_.drawableHeight);
}

void WindowInput::CancelDrag() {
    if (owner_ == Owner::None) return;
    owner_ = Owner::None;
    Pointer::Cancel();
}

// The player has looked away: a drag ends without a dash, and the game hears it (and pauses).
void WindowInput::LoseFocus() {
    CancelDrag();
    if (!focused_) return;
    focused_ = false;
    Keyboard::LoseFocus();
}

void WindowInput::GainFocus() {
    if (focused_) return;
    focused_ = true;
    Keyboard::GainFocus();
}

namespace {
// The keys the game answers to, by where they sit on the keyboard (a French keyboard's P is
// where the P is); the rest stay the app's (F3, M, - and +) or nobody's.
std::optional<Key> GameKey(SDL_Scancode code) {
    switch (code) {
    case SDL_SCANCODE_ESCAPE: return Key::Escape;
    case SDL_SCANCODE_AC_BACK: return Key::Back;
    case SDL_SCANCODE_P: return Key::P;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return Key::Enter;
    case SDL_SCANCODE_SPACE: return Key::Space;
    default: return std::nullopt;
    }
}
} // namespace

void WindowInput::RefreshSizes() {
    if (!sizeSource_) return;
    const Sizes now = sizeSource_();
    // A minimised window may report nothing; the last real size stays until it comes back.
    if (now.drawableWidth <= 0 || now.drawableHeight <= 0 || now == sizes_) return;
    sizes_ = now;
    Screen::SetSize(now.drawableWidth, now.drawableHeight);
    if (hooks_.resized) hooks_.resized(now.drawableWidth, now.drawableHeight);
}

void WindowInput::Handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT: quit_ = true; break;
    case SDL_WINDOWEVENT: HandleWindow(e.window.event); break;
    // A phone sends these instead of window events when the game leaves the screen.
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
        hidden_ = true;
        LoseFocus();
        break;
    case SDL_APP_DIDENTERFOREGROUND:
        hidden_ = false;
        GainFocus();
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONUP: HandleMouse(e); break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: HandleFinger(e); break;
    case SDL_KEYDOWN:
        if (e.key.repeat) break;
        if (const std::optional<Key> key = GameKey(e.key.keysym.scancode)) Keyboard::Press(*key);
        if (e.key.keysym.sym == SDLK_F3 && hooks_.toggleOverlay) hooks_.toggleOverlay();
        if (hooks_.keyPressed) hooks_.keyPressed(e.key.keysym.sym);
        break;
    case SDL_KEYUP:
        if (const std::optional<Key> key = GameKey(e.key.keysym.scancode)) Keyboard::Release(*key);
        break;
    default: break;
    }
}

void WindowInput::HandleWindow(uint8_t event) {
    switch (event) {
    case SDL_WINDOWEVENT_CLOSE: quit_ = true; break;
    case SDL_WINDOWEVENT_FOCUS_LOST: LoseFocus(); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: GainFocus(); break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
        hidden_ = true;
        LoseFocus();
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SHOWN:
        hidden_ = false;
        // Back on the screen counts as back, so the next loss is heard as one of its own.
        GainFocus();
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: RefreshSizes(); break; // a new display may change the DPI
    default: break;
    }
}

// SDL repeats every touch as a mouse event marked SDL_TOUCH_MOUSEID; the touch itself counts.
void WindowInput::HandleMouse(const SDL_Event& e) {
    float x = 0, y = 0;
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || owner_ != Owner::None) break;
        owner_ = Owner::Mouse;
        MouseAt(e.button.x, e.button.y, x, y);
        Pointer::Press({x, y});
        break;
    case SDL_MOUSEMOTION:
        // Hovering moves the pointer too; a held finger owns it, so the mouse then stays out.
        if (e.motion.which == SDL_TOUCH_MOUSEID || owner_ == Owner::Finger) break;
        MouseAt(e.motion.x, e.motion.y, x, y);
        Pointer::Move({x, y});
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || owner_ != Owner::Mouse) break;
        owner_ = Owner::None;
        MouseAt(e.button.x, e.button.y, x, y);
        Pointer::Move({x, y});
        Pointer::Release();
        break;
    default: break;
    }
}

// Touches SDL makes up from the mouse (SDL_MOUSE_TOUCHID) would count a click twice, and only the
// first finger drives the pointer.
void WindowInput::HandleFinger(const SDL_Event& e) {
    if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return;
    float x = 0, y = 0;
    if (e.type == SDL_FINGERDOWN) {
        if (owner_ != Owner::None) return;
        owner_ = Owner::Finger;
        finger_ = e.tfinger.fingerId;
        FingerAt(e.tfinger.x, e.tfinger.y, x, y);
        Pointer::Press({x, y});
        return;
    }
    if (owner_ != Owner::Finger || e.tfinger.fingerId != finger_) return;
    FingerAt(e.tfinger.x, e.tfinger.y, x, y);
    Pointer::Move({x, y});
    if (e.type == SDL_FINGERUP) {
        owner_ = Owner::None;
        Pointer::Release();
    }
}

} // namespace sb
