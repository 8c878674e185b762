#pragma once
#include <functional>

struct EmscriptenMouseEvent;
struct EmscriptenTouchEvent;

namespace sb {

class WebCanvas;

// The page's input backend: the browser's counterpart of WindowInput. The page's event handlers
// run between frames, so what they hear goes straight to Pointer's queue and is applied at the
// next frame's input step, as the window's events are.
//
// One finger drives the pointer: the first to touch down owns it until it lifts; a second finger
// is ignored, and so is the mouse while a finger is down (a browser repeats touches as mouse
// events, which handled touches suppress). The left mouse button drives it on a desktop browser;
// a release outside the canvas still ends the drag there. Positions are the canvas's drawable
// pixels with y up (what Screen reports). A cancelled touch (the system took it: a call, a
// gesture), a blur and a hidden page cancel a drag, so it ends without a dash, as the window's
// lost focus does; a blur and a hidden page also tell Keyboard the focus is lost (and the
// page's focus coming back that it is back). Escape, BrowserBack, P, Enter and Space drive
// Keyboard. Touches are kept from the page (no scroll, no zoom, no selection).
class WebInput {
public:
    struct Hooks {
        std::function<void()> toggleOverlay; // F3
    };

    // Listens on the page from now until destroyed. `canvas` must outlive it.
    WebInput(const WebCanvas& canvas, Hooks hooks);
    ~WebInput();
    WebInput(const WebInput&) = delete;
    WebInput& operator=(const WebInput&) = delete;

    bool Hidden() const { return hidden_; }

    // The page's events, as the browser reports them (public for the C callbacks).
    bool OnMouse(int type, const EmscriptenMouseEvent& e);
    bool OnTouch(int type, const EmscriptenTouchEvent& e);
    void OnFocusLost();
    void OnFocusGained();
    void OnVisibility(bool hidden);
    bool OnKey(const char* code, bool repeat, bool down);

private:
    enum class Owner { None, Mouse, Finger };
    void CancelDrag();
    // Page CSS pixels (clientX/Y) to screen pixels with y up.
    void ToScreen(double clientX, double clientY, float& x, float& y) const;

    const WebCanvas& canvas_;
    Hooks hooks_;
    Owner owner_ = Owner::None;
    long finger_ = 0;
    bool hidden_ = false;
    bool focused_ = true;
};

} // namespace sb
