#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace sb {

// The keys the game and its screens answer to. Every backend maps its own codes to these (the
// window's SDL scancodes, the browser's key codes); a recording names them by NameOf.
enum class Key : uint8_t {
    Escape,
    Back, // the phone's back action (Android's back button or gesture)
    P,
    Enter,
    Space,
    Count
};

// The keyboard, and whether the game has the player's attention, as game code reads them. Like
// the pointer, the state changes only at the frame's input step, so it reads the same from every
// hook of a frame; Press, Release, LoseFocus and GainFocus queue what happened, and the next input
// step applies it. Tests, the bot and the backends drive it alike.
//
// Focus is lost when the window or page stops being the one the player looks at: it loses the
// keyboard focus, is minimised or hidden, or the app goes to the background. Losing it releases
// every key held (their ups may never come).
struct Keyboard {
    static bool IsDown(Key key);
    static bool PressedThisFrame(Key key);
    static bool ReleasedThisFrame(Key key);
    static bool HasFocus(); // true until a loss is applied
    static bool FocusLostThisFrame();
    static bool FocusGainedThisFrame();

    static void Press(Key key);
    static void Release(Key key);
    static void LoseFocus();
    static void GainFocus();

    // Sees every call above as it is queued, in order (an input recording). One observer at a
    // time; null removes it. The observer must outlive its registration.
    struct Observer {
        enum class Op { Press, Release, FocusLost, FocusGained };
        virtual ~Observer() = default;
        virtual void OnQueued(Op op, Key key) = 0; // key is Key::Count for the focus ops
    };
    static void SetObserver(Observer* observer);

    // "Escape", "Back", "P", "Enter", "Space"; NameOf(Key::Count) is empty.
    static std::string_view NameOf(Key key);
    static std::optional<Key> Named(std::string_view name);
};

} // namespace sb
