#pragma once

namespace sb {

// The GL context current on this thread, as an opaque identity (null: none). The renderer keeps
// it to tell when its objects belong to a context that is gone. Each window backend implements
// it: SDL's on the desktop (GlWindow.cpp), the canvas's WebGL context in the browser.
void* CurrentGlContext();

} // namespace sb
