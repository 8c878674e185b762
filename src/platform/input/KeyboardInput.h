#pragma once
#include "platform/EngineSystem.h"
#include "platform/input/Keyboard.h"

#include <array>
#include <span>
#include <vector>

namespace sb {

class Engine;

// The engine system behind Keyboard. Key presses and releases and the focus's comings and goings
// wait in a queue and are applied in order at the frame's input step, right after the pointer's.
class KeyboardInput final : public EngineSystem {
public:
    // One change applied this frame, in order (a key pressed and released within one frame
    // shows both).
    struct Transition {
        Keyboard::Observer::Op op;
        Key key; // Key::Count for the focus changes
    };

    explicit KeyboardInput(Engine& engine);
    ~KeyboardInput() override;

    // The current engine's keyboard, created on first use; Current() never creates one.
    static KeyboardInput& Get();
    static KeyboardInput* Current();

    void Queue(Keyboard::Observer::Op op, Key key);
    void PollInput() override;

    bool IsDown(Key key) const { return Bit(down_, key); }
    bool PressedThisFrame(Key key) const { return Bit(pressed_, key); }
    bool ReleasedThisFrame(Key key) const { return Bit(released_, key); }
    bool HasFocus() const { return focused_; }
    bool FocusLostThisFrame() const { return lostThisFrame_; }
    bool FocusGainedThisFrame() const { return gainedThisFrame_; }
    std::span<const Transition> FrameTransitions() const { return transitions_; }

private:
    using Keys = std::array<bool, static_cast<size_t>(Key::Count)>;
    static bool Bit(const Keys& keys, Key key) { return key < Key::Count && keys[static_cast<size_t>(key)]; }

    Keys down_{}, pressed_{}, released_{};
    bool focused_ = true;
    bool lostThisFrame_ = false;
    bool gainedThisFrame_ = false;
    std::vector<Transition> queue_;
    std::vector<Transition> transitions_;
};

} // namespace sb
