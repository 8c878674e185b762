/*
 * Forwards a static interface to the engine's PointerInput. Reads go through Current() and fall
 * back to zero or false when it returns null. Press, Move, Release and Cancel first tell the
 * registered observer, then queue the event through Get(), so reads show the effect only after the
 * next PollInput.
 */
#include "platform/input/Pointer.h"

#include "platform/input/PointerInput.h"
#include "platform/input/Screen.h"

namespace sb {

// Reads never create the input system: a game that never saw a press has a pointer at rest.
Vec3 Pointer::Position() {
    const PointerInput* p = PointerInput::Current();
    return p ? Vec3(p->Position(), 0.0f) : Vec3(0.0f);
}
bool Pointer::IsPressed() {
    const PointerInput* p = PointerInput::Current();
    return p && p->IsPressed();
}
bool Pointer::PressedThisFrame() {
    const PointerInput* p = PointerInput::Current();
    return p && p->PressedThisFrame();
}
bool Pointer::ReleasedThisFrame() {
    const PointerInput* p = PointerInput::Current();
    return p && p->ReleasedThisFrame();
}
bool Pointer::CancelledThisFrame() {
    const PointerInput* p = PointerInput::Current();
    return p && p->CancelledThisFrame();
}

namespace {
// Not owned: nothing here deletes it.
Pointer::Observer* gObserver = nullptr;
void Tell(Pointer::Observer::Op op, Vec2 position) {
    if (gObserver) gObserver->OnQueued(op, position);
}
} // namespace

void Pointer::SetObserver(Observer* observer) { gObserver = observer; }

void Pointer::Press(Vec2 screenPosition) {
    // The observer gets the position as passed in, before PollInput replaces a non-finite axis
    // with its previous value.
    Tell(Observer::Op::Press, screenPosition);
    PointerInput::Get().QueuePress(screenPosition);
}
void Pointer::Move(Vec2 screenPosition) {
    Tell(Observer::Op::Move, screenPosition);
    PointerInput::Get().QueueMove(screenPosition);
}
void Pointer::Release() {
    Tell(Observer::Op::Release, {});
    PointerInput::Get().QueueRelease();
}
void Pointer::Cancel() {
    Tell(Observer::Op::Cancel, {});
    PointerInput::Get().QueueCancel();
}

// Uses the screen height at the time of the call: with 960, window y 100 becomes 860.
Vec2 Pointer::FromWindowPixels(float x, float y) { return {x, static_cast<float>(Screen::Height()) - y}; }

} // namespace sb
