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
    uint64_t frameCount = 0;
    bool inPhysicsStep = false;
    int targetFrameRate = -1;
};

// Read access for game code, on the current engine.
struct Time {
    static float FrameTime();     // physics step while inside a physics step
    static float RealFrameTime();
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
