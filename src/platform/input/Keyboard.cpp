/*
 * Forwards keyboard reads to the current KeyboardInput and sends presses, releases and focus
 * changes through one helper into its queue. Reads reflect a queued event only once PollInput has
 * applied it. One table serves key-to-name and name-to-key lookups.
 */
#include "platform/input/Keyboard.h"

#include "platform/input/KeyboardInput.h"

namespace sb {

namespace {
// Indexed by the enum's value, so the order must match Key: P is 2 and finds "P". The assert below
// checks only the count.
constexpr std::string_view Names[] = {"Escape", "Back", "P", "Enter", "Space"};
static_assert(std::size(Names) == static_cast<size_t>(Key::Count), "every key has a name");

Keyboard::Observer* gObserver = nullptr;

void Queue(Keyboard::Observer::Op op, Key key) {
    // Told at queue time, so the observer also hears repeated presses that PollInput later drops.
    if (gObserver) gObserver->OnQueued(op, key);
    KeyboardInput::Get().Queue(op, key);
}
} // namespace

// Reads never create the input system: a game that never saw a key has a keyboard at rest.
bool Keyboard::IsDown(Key key) {
    const KeyboardInput* k = KeyboardInput::Current();
    return k && k->IsDown(key);
}
bool Keyboard::PressedThisFrame(Key key) {
    const KeyboardInput* k = KeyboardInput::Current();
    return k && k->PressedThisFrame(key);
}
bool Keyboard::ReleasedThisFrame(Key key) {
    const KeyboardInput* k = KeyboardInput::Current();
    return k && k->ReleasedThisFrame(key);
}
bool Keyboard::HasFocus() {
    const KeyboardInput* k = KeyboardInput::Current();
    // With no input system no loss was ever applied, so the answer is true, unlike the other
    // reads.
    return !k || k->HasFocus();
}
bool Keyboard::FocusLostThisFrame() {
    const KeyboardInput* k = KeyboardInput::Current();
    return k && k->FocusLostThisFrame();
}
bool Keyboard::FocusGainedThisFrame() {
    const KeyboardInput* k = KeyboardInput::Current();
    return k && k->FocusGainedThisFrame();
}

void Keyboard::Press(Key key) {
    if (key < Key::Count) Queue(Observer::Op::Press, key);
}
void Keyboard::Release(Key key) {
    if (key < Key::Count) Queue(Observer::Op::Release, key);
}
void Keyboard::LoseFocus() { Queue(Observer::Op::FocusLost, Key::Count); }
void Keyboard::GainFocus() { Queue(Observer::Op::FocusGained, Key::Count); }

void Keyboard::SetObserver(Observer* observer) { gObserver = observer; }

std::string_view Keyboard::NameOf(Key key) {
    return key < Key::Count ? Names[static_cast<size_t>(key)] : std::string_view();
}

// Exact, case-sensitive match: "Enter" gives Key::Enter, "enter" gives nullopt.
std::optional<Key> Keyboard::Named(std::string_view name) {
    for (size_t i = 0; i < std::size(Names); ++i)
        if (Names[i] == name) return static_cast<Key>(i);
    return std::nullopt;
}

} // namespace sb
