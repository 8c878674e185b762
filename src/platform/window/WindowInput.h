#pragma once
#include "platform/EngineSystem.h"

#include <cstdint>
#include <functional>

union SDL_Event;

namespace sb {

class Engine;

// The window's input backend: drains SDL's event queue at the frame's input step and turns what
// it finds into the engine's terms. The left mouse button and the first touch both drive the one
// Pointer, in drawable pixels with y up (the size Screen reports); Escape, the phone's back
// action, P, Enter and Space drive Keyboard; losing focus, being minimised or hidden or going to
// the background cancels a drag so it ends without a dash and tells Keyboard the focus is lost
// (coming back tells it the focus is back); resizes update Screen and tell the renderer; a close
// request raises a flag the run loop reads; F3 toggles the frame overlay.
class WindowInput final : public EngineSystem {
public:
    // Window size in SDL's screen coordinates (mouse events use them) and drawable size in pixels
    // (touch positions, the pointer and Screen use them). They differ on high-DPI displays.
    struct Sizes {
        int windowWidth = 0;
        int windowHeight = 0;
        int drawableWidth = 0;
        int drawableHeight = 0;
        friend bool operator==(const Sizes&, const Sizes&) = default;
    };
    using SizeSource = std::function<Sizes()>;
    struct Hooks {
        std::function<void(int width, int height)> resized; // drawable pixels
        std::function<void()> toggleOverlay;
        std::function<void(int sdlKey)> keyPressed; // every key pressed (not its repeats)
    };

    // Adds the system to `engine`, makes sure the pointer system exists and sets Screen to the
    // drawable size. Events polled in a frame reach the pointer in that frame whenever either was
    // created: the system table runs the window's row before the pointer's.
    static WindowInput& Install(Engine& engine, SizeSource sizes, Hooks hooks);

    WindowInput(SizeSource sizes, Hooks hooks);

    void PollInput() override;
    // Blocks up to `timeoutMs` for an event and handles whatever arrived. The run loop idles here
    // while the window is hidden, so a minimised game costs no frames.
    void WaitForEvents(int timeoutMs);
    void Handle(const SDL_Event& event);

    bool QuitRequested() const { return quit_; }
    bool Hidden() const { return hidden_; }
    const Sizes& CurrentSizes() const { return sizes_; }

private:
    enum class Owner { None, Mouse, Finger };
    void HandleWindow(uint8_t event);
    void HandleMouse(const SDL_Event& e);
    void HandleFinger(const SDL_Event& e);
    void CancelDrag();
    void LoseFocus();
    void GainFocus();
    void RefreshSizes();
    void MouseAt(int x, int y, float& sx, float& sy) const;
    void FingerAt(float nx, float ny, float& sx, float& sy) const;

    SizeSource sizeSource_;
    Hooks hooks_;
    Sizes sizes_;
    Owner owner_ = Owner::None;
    int64_t finger_ = 0;
    bool quit_ = false;
    bool hidden_ = false;
    bool focused_ = true;
};

} // namespace sb
