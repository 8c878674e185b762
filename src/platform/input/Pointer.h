#pragma once
#include "platform/math/Math.h"

namespace sb {

// The pointer as game code reads it: the mouse, or the first touch on a phone. Positions are
// screen pixels, x to the right and y up from the bottom edge, z = 0. The state changes only at
// the frame's input step, so it reads the same from every hook of a frame.
//
// Press, Move, Release and Cancel drive it exactly as a person would: they queue what a finger
// does, and the next input step applies it. Tests, the bot and the window backend use them alike.
struct Pointer {
    static Vec3 Position();
    static bool IsPressed();
    static bool PressedThisFrame();
    static bool ReleasedThisFrame();  // also true for a cancelled press
    static bool CancelledThisFrame(); // released without a click (the window lost focus mid-drag)

    static void Press(Vec2 screenPosition);
    static void Move(Vec2 screenPosition);
    static void Release();
    static void Cancel();

    // Sees every Press/Move/Release/Cancel as it is queued, in order (an input recording). One
    // observer at a time; null removes it. The observer must outlive its registration.
    struct Observer {
        enum class Op { Press, Move, Release, Cancel };
        virtual ~Observer() = default;
        virtual void OnQueued(Op op, Vec2 screenPosition) = 0; // position is (0, 0) for Release and Cancel
    };
    static void SetObserver(Observer* observer);

    // Window coordinates (y down from the top edge, as SDL reports them) to screen pixels. Edges
    // map to edges: window y = 0 is screen y = Screen::Height().
    static Vec2 FromWindowPixels(float x, float y);
};

} // namespace sb
