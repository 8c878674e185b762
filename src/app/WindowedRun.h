#pragma once
#include "app/CommandLine.h"
#include "app/FrameRenderer.h"

#include <memory>

namespace sb {

class Engine;
class FrameClock;
class GlWindow;

// The renderer the window draws with. The one place that picks it.
std::unique_ptr<IFrameRenderer> MakeFrameRenderer();

// Moves the window's clock on for the coming frame. Real time is capped by the project's maximum
// frame time, never by the engine's current one: time control scales that with the time scale,
// and a real-time cap that shrank with it would cut real seconds off every slow-motion frame
// (at 0.1 any frame slower than 30 fps), slowing the camera, eased changes and game time alike.
// The engine caps the scaled step itself.
void TickFrameClock(FrameClock& clock, const Engine& engine);

// Plays in the window until it closes or --frames runs out, on `clock` (which the engine was
// built with). Returns the process exit code, as RunGame does.
int RunWindowed(const CommandLine& options, Engine& engine, GlWindow& window, IFrameRenderer& renderer,
                FrameClock& clock);

} // namespace sb
