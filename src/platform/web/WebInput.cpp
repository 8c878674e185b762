#include "platform/web/WebInput.h"

#include "platform/input/Keyboard.h"
#include "platform/input/KeyboardInput.h"
#include "platform/input/Pointer.h"
#include "platform/web/WebCanvas.h"

#include <emscripten/html5.h>

#include <cstring>

namespace sb {

namespace {
constexpr const char* kCanvas = "#canvas";

EM_BOOL Mouse(int type, const EmscriptenMouseEvent* e, void* self) {
    return static_cast<WebInput*>(self)->OnMouse(type, *e);
}
EM_BOOL Touch(int type, const EmscriptenTouchEvent* e, void* self) {
    return static_cast<WebInput*>(self)->OnTouch(type, *e);
}
EM_BOOL Blur(int, const EmscriptenFocusEvent*, void* self) {
    static_cast<WebInput*>(self)->OnFocusLost();
    return EM_FALSE;
}
EM_BOOL Focus(int, const EmscriptenFocusEvent*, void* self) {
    static_cast<WebInput*>(self)->OnFocusGained();
    return EM_FALSE;
}
EM_BOOL Visibility(int, const EmscriptenVisibilityChangeEvent* e, void* self) {
    static_cast<WebInput*>(self)->OnVisibility(e->hidden);
    return EM_FALSE;
}
EM_BOOL KeyEvent(int type, const EmscriptenKeyboardEvent* e, void* self) {
    return static_cast<WebInput*>(self)->OnKey(e->code, e->repeat, type == EMSCRIPTEN_EVENT_KEYDOWN);
}

// Registers every handler with `self`, or removes them all when it is null.
void Listen(void* self) {
    const EM_BOOL capture = EM_TRUE;
    // Presses start on the canvas; moves and releases are heard on the whole window, so a drag
    // that leaves the canvas (the letterbox, the browser's edge) still moves and ends.
    emscripten_set_mousedown_callback(kCanvas, self, capture, self ? Mouse : nullptr);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, capture, self ? Mouse : nullptr);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, capture, self ? Mouse : nullptr);
    // A touch keeps reporting to the element it started on, wherever the finger goes.
    emscripten_set_touchstart_callback(kCanvas, self, capture, self ? Touch : nullptr);
    emscripten_set_touchmove_callback(kCanvas, self, capture, self ? Touch : nullptr);
    emscripten_set_touchend_callback(kCanvas, self, capture, self ? Touch : nullptr);
    emscripten_set_touchcancel_callback(kCanvas, self, capture, self ? Touch : nullptr);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, capture, self ? Blur : nullptr);
    emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, capture, self ? Focus : nullptr);
    emscripten_set_visibilitychange_callback(self, capture, self ? Visibility : nullptr);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, capture, self ? KeyEvent : nullptr);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, capture, self ? KeyEvent : nullptr);
}
} // namespace

WebInput::WebInput(const WebCanvas& canvas, Hooks hooks) : canvas_(canvas), hooks_(std::move(hooks)) {
    KeyboardInput::Get();
    Listen(this);
    EmscriptenVisibilityChangeEvent v;
    if (emscripten_get_visibility_status(&v) == EMSCRIPTEN_RESULT_SUCCESS) hidden_ = v.hidden;
}

WebInput::~WebInput() {
    Listen(nullptr);
}

void WebInput::ToScreen(double clientX, double clientY, float& x, float& y) const {
    const WebCanvas::Box& b = canvas_.Current();
    // A box of no size (not laid out yet) keeps a scale of one.
    const double kx = b.width > 0 ? b.drawableWidth / b.width : 1.0;
    const double ky = b.height > 0 ? b.drawableHeight / b.height : 1.0;
    x = static_cast<float>((clientX - b.left) * kx);
    y = static_cast<float>(b.drawableHeight - (clientY - b.top) * ky);
}

void WebInput::CancelDrag() {
    if (owner_ == Owner::None) return;
    owner_ = Owner::None;
    Pointer::Cancel();
}

bool WebInput::OnMouse(int type, const EmscriptenMouseEvent& e) {
    float x = 0, y = 0;
    ToScreen(e.clientX, e.clientY, x, y);
    switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEDOWN:
        if (e.button != 0 || owner_ != Owner::None) return false;
        owner_ = Owner::Mouse;
        Pointer::Press({x, y});
        return true; // no text selection, no drag of the canvas image
    case EMSCRIPTEN_EVENT_MOUSEMOVE:
        // Hovering moves the pointer too; a held finger owns it, so the mouse then stays out.
        if (owner_ == Owner::Finger) return false;
        Pointer::Move({x, y});
        return false;
    case EMSCRIPTEN_EVENT_MOUSEUP:
        if (e.button != 0 || owner_ != Owner::Mouse) return false;
        owner_ = Owner::None;
        Pointer::Move({x, y});
        Pointer::Release();
        return false;
    default: return false;
    }
}

bool WebInput::OnTouch(int type, const EmscriptenTouchEvent& e) {
    for (int i = 0; i < e.numTouches; ++i) {
        const EmscriptenTouchPoint& t = e.touches[i];
        if (!t.isChanged) continue;
        float x = 0, y = 0;
        ToScreen(t.clientX, t.clientY, x, y);
        switch (type) {
        case EMSCRIPTEN_EVENT_TOUCHSTART:
            if (owner_ != Owner::None) break; // one pointer: the first finger
            owner_ = Owner::Finger;
            finger_ = t.identifier;
            Pointer::Press({x, y});
            break;
        case EMSCRIPTEN_EVENT_TOUCHMOVE:
            if (owner_ == Owner::Finger && t.identifier == finger_) Pointer::Move({x, y});
            break;
        case EMSCRIPTEN_EVENT_TOUCHEND:
            if (owner_ != Owner::Finger || t.identifier != finger_) break;
            owner_ = Owner::None;
            Pointer::Move({x, y});
            Pointer::Release();
            break;
        case EMSCRIPTEN_EVENT_TOUCHCANCEL:
            if (owner_ == Owner::Finger && t.identifier == finger_) CancelDrag();
            break;
        default: break;
        }
    }
    // Handled: the page neither scrolls nor zooms, and the browser sends no mouse copies.
    return true;
}

// The player has looked away: a drag ends without a dash, and the game hears it (and pauses).
void WebInput::OnFocusLost() {
    CancelDrag();
    if (!focused_) return;
    focused_ = false;
    Keyboard::LoseFocus();
}

void WebInput::OnFocusGained() {
    if (focused_) return;
    focused_ = true;
    Keyboard::GainFocus();
}

void WebInput::OnVisibility(bool hidden) {
    hidden_ = hidden;
    // Shown again counts as back, so the next blur is heard as a loss of its own.
    if (hidden) OnFocusLost();
    else OnFocusGained();
}

namespace {
// The keys the game answers to, by the browser's key codes (where a key sits, whatever the
// layout); a phone's browser keeps its back action for itself, so Escape is the back there.
const struct {
    const char* code;
    Key key;
} GameKeys[] = {{"Escape", Key::Escape}, {"BrowserBack", Key::Back}, {"KeyP", Key::P},
                {"Enter", Key::Enter},   {"NumpadEnter", Key::Enter}, {"Space", Key::Space}};
} // namespace

bool WebInput::OnKey(const char* code, bool repeat, bool down) {
    if (std::strcmp(code, "F3") == 0) {
        if (down && !repeat && hooks_.toggleOverlay) hooks_.toggleOverlay();
        return true;
    }
    for (const auto& k : GameKeys) {
        if (std::strcmp(code, k.code) != 0) continue;
        if (repeat) return true;
        if (down) Keyboard::Press(k.key);
        else Keyboard::Release(k.key);
        // Handled: Space does not scroll the page, Enter does not press a focused control.
        return true;
    }
    return false;
}

} // namespace sb
