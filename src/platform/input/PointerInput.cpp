#include "platform/input/PointerInput.h"

#include "platform/Engine.h"

#include <cmath>

namespace sb {

namespace {
PointerInput* gPointer = nullptr;

// A backend that hands over a NaN (a touch on a disconnected display, a broken driver) must not
// poison every position computed from the pointer afterwards: the bad axis keeps its old value.
Vec2 Sanitised(Vec2 p, Vec2 previous) {
    return {std::isfinite(p.x) ? p.x : previous.x, std::isfinite(p.y) ? p.y : previous.y};
}
} // namespace

PointerInput::PointerInput(Engine&) {
    // Sized for far more events than a frame sees, so input never allocates in play.
    queue_.reserve(64);
    transitions_.reserve(64);
    gPointer = this;
}

PointerInput::~PointerInput() {
    if (gPointer == this) gPointer = nullptr;
}

PointerInput* PointerInput::Current() { return gPointer; }

PointerInput& PointerInput::Get() {
    if (!gPointer) {
        Engine& e = Engine::Current();
        e.AddSystem<PointerInput>(e);
    }
    return *gPointer;
}

void PointerInput::QueuePress(Vec2 position) { queue_.push_back({Op::Press, position}); }
void PointerInput::QueueMove(Vec2 position) { queue_.push_back({Op::Move, position}); }
void PointerInput::QueueRelease() { queue_.push_back({Op::Release, {}}); }
void PointerInput::QueueCancel() { queue_.push_back({Op::Cancel, {}}); }

void PointerInput::PollInput() {
    pressedThisFrame_ = releasedThisFrame_ = cancelledThisFrame_ = false;
    transitions_.clear();
    for (const Queued& q : queue_) {
        switch (q.op) {
        case Op::Press:
            position_ = Sanitised(q.position, position_);
            // One pointer: a second press while held (a second finger, a repeated backend event)
            // only moves it, so a drag never starts twice without an end.
            if (pressed_) break;
            pressed_ = pressedThisFrame_ = true;
            transitions_.push_back({Transition::Kind::Down, position_, false});
            break;
        case Op::Move: position_ = Sanitised(q.position, position_); break;
        case Op::Release:
        case Op::Cancel:
            // An up without a down (focus came back mid-drag, a duplicate event) is dropped.
            if (!pressed_) break;
            pressed_ = false;
            releasedThisFrame_ = true;
            if (q.op == Op::Cancel) cancelledThisFrame_ = true;
            transitions_.push_back({Transition::Kind::Up, position_, q.op == Op::Cancel});
            break;
        }
    }
    queue_.clear();
}

} // namespace sb
