// The desktop loads OpenGL through libepoxy; a browser's WebGL2 is OpenGL ES 3.0, whose functions
// Emscripten links directly. On the include path of the web build only.
#pragma once
#include <GLES3/gl3.h>
