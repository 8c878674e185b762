#pragma once
#include <cstdint>

namespace sb {

// The frame's clocks. Game time is scaled by the global time scale; real time is not.
struct TimeState {
    float timeScale = 1.0f;
    float frameTime = 0;      // scaled, capped by maxFrameTime
    float realFrameTime = 0;  // unscaled
    float physicsStep = 0.02f;
    float maxFrameTime = 1.0f / 3.0f;
    double gameTime = 0;      // sum of frame times
    double realTime = 0;      // real seconds since start-up
    double physicsAccumulator = 0;
    uint64_t frameCount = 0;  // the world's frames: paused and held ones do not count
    // Every frame that took input, the world's and the paused ones (not the held ones): what an
    // input recording and a trace number their lines by.
    uint64_t framesRun = 0;
    // Real seconds the UI moves by this frame: the real frame time in a frame of the world's, the
    // clock's time since the last frame in a paused one (whose world clocks all read 0).
    float uiFrameTime = 0;
    bool paused = false; // this frame is a paused one (Engine::Pause)
    bool inPhysicsStep = false;
    int targetFrameRate = -1;
};

// Read access for game code, on the current engine.
struct Time {
    static float FrameTime();     // physics step while inside a physics step
    static float RealFrameTime();
    // What UI that keeps running while the game is paused (fades, the pause screen) moves by.
    static float UiFrameTime();
    // The frame in progress is a paused one: only input, the UI and the picture run.
    static bool Paused();
    static float TimeScale();
    static void SetTimeScale(float scale);
    static float PhysicsStep();
    static void SetPhysicsStep(float step);
    static float MaxFrameTime();
    static void SetMaxFrameTime(float seconds);
    static double GameTime();
    static double RealTimeSinceStartup();
    static uint64_t FrameCount();
    static int TargetFrameRate();
    static void SetTargetFrameRate(int fps);
};

} // namespace sb
