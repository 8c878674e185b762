#pragma once
#include "platform/EngineSystem.h"
#include "platform/math/Math.h"

#include <span>
#include <vector>

namespace sb {

class Engine;

// The engine system behind Pointer: one pointer (the mouse, or the first touch on a phone).
// Presses, moves and releases wait in a queue, from the tests and the bot now and from the window
// backend later, and are applied in order at the frame's input step. That makes the frame's
// pointer state one consistent snapshot that every later step of the frame reads alike.
class PointerInput final : public EngineSystem {
public:
    // One press or release applied this frame, in order. A quick tap can press and release within
    // one frame, so the UI reads these rather than the flags.
    struct Transition {
        enum class Kind { Down, Up };
        Kind kind;
        Vec2 position;
        bool cancelled = false; // an Up that must not count as a click
    };

    explicit PointerInput(Engine& engine);
    ~PointerInput() override;

    // The current engine's pointer, created on first use; Current() never creates one.
    static PointerInput& Get();
    static PointerInput* Current();

    void QueuePress(Vec2 position);
    void QueueMove(Vec2 position);
    void QueueRelease();
    void QueueCancel();

    void PollInput() override;

    Vec2 Position() const { return position_; }
    bool IsPressed() const { return pressed_; }
    bool PressedThisFrame() const { return pressedThisFrame_; }
    bool ReleasedThisFrame() const { return releasedThisFrame_; }
    bool CancelledThisFrame() const { return cancelledThisFrame_; }
    std::span<const Transition> FrameTransitions() const { return transitions_; }

private:
    enum class Op { Press, Move, Release, Cancel };
    struct Queued {
        Op op;
        Vec2 position;
    };

    Vec2 position_{0, 0};
    bool pressed_ = false;
    bool pressedThisFrame_ = false;
    bool releasedThisFrame_ = false;
    bool cancelledThisFrame_ = false;
    std::vector<Queued> queue_;
    std::vector<Transition> transitions_;
};

} // namespace sb
