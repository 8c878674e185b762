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

// Plays in the window until it closes or --frames runs out, on `clock` (which the engine was
// built with). Returns the process exit code, as RunGame does.
int RunWindowed(const CommandLine& options, Engine& engine, GlWindow& window, IFrameRenderer& renderer,
                FrameClock& clock);

} // namespace sb
