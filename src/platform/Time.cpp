/*
 * Forwards each static clock call to the TimeState of whichever engine is current, so values
 * follow a change of engine and none are held here.
 */
#include "platform/Time.h"

#include "platform/Engine.h"

namespace sb {

namespace {
TimeState& T() { return Engine::Current().TimeData(); }
} // namespace

// Code shared by frame and physics updates gets the matching delta: 0.02 inside a step by default.
float Time::FrameTime() { return T().inPhysicsStep ? T().physicsStep : T().frameTime; }
float Time::RealFrameTime() { return T().realFrameTime; }
float Time::UiFrameTime() { return T().uiFrameTime; }
bool Time::Paused() { return T().paused; }
float Time::TimeScale() { return T().timeScale; }
// Negative scales are stored as 0, so -0.5 reads back as 0.
void Time::SetTimeScale(float scale) { T().timeScale = scale < 0 ? 0 : scale; }
float Time::PhysicsStep() { return T().physicsStep; }
void Time::SetPhysicsStep(float step) { T().physicsStep = step; }
float Time::MaxFrameTime() { return T().maxFrameTime; }
void Time::SetMaxFrameTime(float seconds) { T().maxFrameTime = seconds; }
double Time::GameTime() { return T().gameTime; }
double Time::RealTimeSinceStartup() { return T().realTime; }
uint64_t Time::FrameCount() { return T().frameCount; }
int Time::TargetFrameRate() { return T().targetFrameRate; }
void Time::SetTargetFrameRate(int fps) { T().targetFrameRate = fps; }

} // namespace sb
