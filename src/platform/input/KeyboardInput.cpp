#include "platform/input/KeyboardInput.h"

#include "platform/Engine.h"

namespace sb {

namespace {
KeyboardInput* gKeyboard = nullptr;
} // namespace

KeyboardInput::KeyboardInput(Engine&) {
    // Sized for far more events than a frame sees, so input never allocates in play.
    queue_.reserve(32);
    transitions_.reserve(32);
    gKeyboard = this;
}

KeyboardInput::~KeyboardInput() {
    if (gKeyboard == this) gKeyboard = nullptr;
}

KeyboardInput* KeyboardInput::Current() { return gKeyboard; }

KeyboardInput& KeyboardInput::Get() {
    if (!gKeyboard) {
        Engine& e = Engine::Current();
        e.AddSystem<KeyboardInput>(e);
    }
    return *gKeyboard;
}

void KeyboardInput::Queue(Keyboard::Observer::Op op, Key key) { queue_.push_back({op, key}); }

void KeyboardInput::PollInput() {
    using Op = Keyboard::Observer::Op;
    pressed_ = {};
    released_ = {};
    lostThisFrame_ = gainedThisFrame_ = false;
    transitions_.clear();
    for (const Transition& q : queue_) {
        switch (q.op) {
        case Op::Press: {
            if (q.key >= Key::Count) break;
            bool& down = down_[static_cast<size_t>(q.key)];
            // A key's auto-repeat, or a press the backend sends twice, is not a second press.
            if (down) break;
            down = pressed_[static_cast<size_t>(q.key)] = true;
            transitions_.push_back(q);
            break;
        }
        case Op::Release: {
            if (q.key >= Key::Count) break;
            bool& down = down_[static_cast<size_t>(q.key)];
            if (!down) break; // an up without its down (pressed before the game had focus)
            down = false;
            released_[static_cast<size_t>(q.key)] = true;
            transitions_.push_back(q);
            break;
        }
        case Op::FocusLost:
            if (!focused_) break; // minimised and hidden together are one loss
            focused_ = false;
            lostThisFrame_ = true;
            transitions_.push_back(q);
            // Keys held as the focus went may never see their ups: they are let go now.
            for (size_t k = 0; k < down_.size(); ++k) {
                if (!down_[k]) continue;
                down_[k] = false;
                released_[k] = true;
                transitions_.push_back({Op::Release, static_cast<Key>(k)});
            }
            break;
        case Op::FocusGained:
            if (focused_) break;
            focused_ = true;
            gainedThisFrame_ = true;
            transitions_.push_back(q);
            break;
        }
    }
    queue_.clear();
}

} // namespace sb
