/*
 * Drives the keyboard through an Engine and checks the two moments at which a call shows. A call
 * is queued when made, and the observer hears it then; the next engine.Step() applies the queue in
 * order, and only after that do the IsDown, focus and ThisFrame queries reflect it. Applied()
 * turns the transitions of the latest frame into text, so that a row of the table can state its
 * whole expected outcome as one string.
 */
#include "platform/input/Keyboard.h"

#include "platform/Engine.h"
#include "platform/input/KeyboardInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sb {
namespace {

// The frame's applied changes as text, in order ("down Escape", "focus lost").
std::string Applied() {
    std::string out;
    for (const KeyboardInput::Transition& t : KeyboardInput::Get().FrameTransitions()) {
        if (!out.empty()) out += ", ";
        switch (t.op) {
        case Keyboard::Observer::Op::Press: out += "down "; break;
        case Keyboard::Observer::Op::Release: out += "up "; break;
        case Keyboard::Observer::Op::FocusLost: out += "focus lost"; break;
        case Keyboard::Observer::Op::FocusGained: out += "focus gained"; break;
        }
        // Runs for the focus changes as well: the expected strings have nothing after "focus
        // lost", so the key such a transition carries must have an empty name.
        out += Keyboard::NameOf(t.key);
    }
    return out;
}

TEST(KeyboardTest, AtRestWithoutInputAndNothingCreatedByReading) {
    Engine engine;
    engine.Step();
    EXPECT_FALSE(Keyboard::IsDown(Key::Escape));
    EXPECT_FALSE(Keyboard::PressedThisFrame(Key::P));
    EXPECT_TRUE(Keyboard::HasFocus());
    EXPECT_FALSE(Keyboard::FocusLostThisFrame());
    // Checked after the queries on purpose: they must answer with the state at rest without
    // bringing a KeyboardInput into being.
    EXPECT_EQ(KeyboardInput::Current(), nullptr);
}

// Each row queues its calls before one frame; the frame applies them in order, as a person's
// keyboard would have: a repeat is no second press, an up without its down is nothing, and a
// lost focus lets go of what was held.
TEST(KeyboardTest, CallsApplyInOrderAtTheNextInputStep) {
    using Op = Keyboard::Observer::Op;
    struct Call {
        Op op;
        // The focus rows leave this default, as those calls take no key.
        Key key = Key::Count;
    };
    struct Row {
        const char* what;
        std::vector<Call> calls;
        std::string applied;
        bool escapeDown, pDown, focused;
    };
    // The rows share one engine and build on each other, so their order matters: the repeat in the
    // second row is dropped only because the first left Escape down. When the focus goes, the
    // releases follow "focus lost" and come as Escape, then P, although P was pressed first.
    const Row rows[] = {
        {"a press", {{Op::Press, Key::Escape}}, "down Escape", true, false, true},
        {"held: a repeat is no press", {{Op::Press, Key::Escape}}, "", true, false, true},
        {"released", {{Op::Release, Key::Escape}}, "up Escape", false, false, true},
        {"an up without its down", {{Op::Release, Key::P}}, "", false, false, true},
        {"tapped within one frame", {{Op::Press, Key::P}, {Op::Release, Key::P}}, "down P, up P", false, false, true},
        {"held as the focus goes", {{Op::Press, Key::P}, {Op::Press, Key::Escape}, {Op::FocusLost}},
         "down P, down Escape, focus lost, up Escape, up P", false, false, false},
        {"minimised while unfocused: one loss", {{Op::FocusLost}}, "", false, false, false},
        {"back", {{Op::FocusGained}, {Op::FocusGained}}, "focus gained", false, false, true},
    };
    Engine engine;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (const Call& c : r.calls) {
            switch (c.op) {
            case Op::Press: Keyboard::Press(c.key); break;
            case Op::Release: Keyboard::Release(c.key); break;
            case Op::FocusLost: Keyboard::LoseFocus(); break;
            case Op::FocusGained: Keyboard::GainFocus(); break;
            }
        }
        engine.Step();
        EXPECT_EQ(Applied(), r.applied);
        EXPECT_EQ(Keyboard::IsDown(Key::Escape), r.escapeDown);
        EXPECT_EQ(Keyboard::IsDown(Key::P), r.pDown);
        EXPECT_EQ(Keyboard::HasFocus(), r.focused);
        // The per-frame flags are derived from the expected text. For "down P, up P" both
        // PressedThisFrame and ReleasedThisFrame must be true, though IsDown(P) is already false
        // again.
        EXPECT_EQ(Keyboard::FocusLostThisFrame(), r.applied.find("focus lost") != std::string::npos);
        EXPECT_EQ(Keyboard::FocusGainedThisFrame(), r.applied.find("focus gained") != std::string::npos);
        EXPECT_EQ(Keyboard::PressedThisFrame(Key::P), r.applied.find("down P") != std::string::npos);
        EXPECT_EQ(Keyboard::ReleasedThisFrame(Key::P), r.applied.find("up P") != std::string::npos);
    }
    engine.Step();
    EXPECT_EQ(Applied(), "") << "what a frame applied lasts that frame";
}

TEST(KeyboardTest, TheObserverHearsEveryCallAsItIsQueuedAndNamesRoundTrip) {
    struct Heard final : Keyboard::Observer {
        std::string calls;
        void OnQueued(Op op, Key key) override {
            // The operation is written as its enumerator's number, so the expected text also pins
            // those values: 0 for Press, 2 for FocusLost.
            calls += std::to_string(static_cast<int>(op)) + std::string(Keyboard::NameOf(key)) + ";";
        }
    } heard;
    // No Step is taken in this test, so whatever the observer hears comes from the calls
    // themselves and not from their being applied.
    Engine engine;
    Keyboard::SetObserver(&heard);
    Keyboard::Press(Key::Back);
    Keyboard::Press(Key::Back); // heard as called, dropped as applied
    Keyboard::LoseFocus();
    Keyboard::Release(Key::Count); // no key: neither heard nor queued
    // The observer is a local of this test, so it has to be detached before it goes out of scope.
    Keyboard::SetObserver(nullptr);
    EXPECT_EQ(heard.calls, "0Back;0Back;2;");
    // Two keys sharing a name would fail here, since Named can give back only one of them.
    for (int k = 0; k < static_cast<int>(Key::Count); ++k) {
        const Key key = static_cast<Key>(k);
        EXPECT_EQ(Keyboard::Named(Keyboard::NameOf(key)), key);
    }
    EXPECT_EQ(Keyboard::Named("escape"), std::nullopt) << "names are exact";
    EXPECT_EQ(Keyboard::Named(""), std::nullopt);
}

} // namespace
} // namespace sb
