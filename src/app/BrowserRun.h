#pragma once
#include "app/CommandLine.h"

#include <string>

namespace sb {

// The game in a browser page (the web build's entry; main() calls it with the options the page
// made from its URL, web/stillblade-pre.js). Opens the canvas's WebGL2 context, starts the game
// and hands the frames to the browser's frame clock (emscripten_set_main_loop), then returns at
// once: the page goes on running it. Returns 0 once the loop runs, 1 when the game's data is
// broken, 2 for a usage problem or no WebGL2; each failure is one line "stillblade: error: ..."
// on the console, and the page's state says which ("error", "no-webgl2").
//
// As on the desktop, without --headless the frames run on real time (FrameClock) with the page's
// touch and mouse input; with --headless (the page's ?replay and ?headless) on the fixed 1/60 s
// clock or the recording's, with no page input, the browser's frames only pacing them. --trace -
// prints each frame's trace line to the console, and --frames N stops after N frames.
int RunInBrowser(const CommandLine& options);

// A command line the page made that does not parse: the line and the page's "error" state.
// Returns 2.
int BrowserUsageError(const std::string& message);

} // namespace sb
