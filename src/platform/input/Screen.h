#pragma once

namespace sb {

// The size of the screen the game draws to, in pixels. Headless runs and tests see the portrait
// window size 540 x 960; a window backend sets the real size when the window opens or changes.
// The value belongs to one run of the engine: a new engine starts from the default again.
struct Screen {
    static constexpr int DefaultWidth = 540;
    static constexpr int DefaultHeight = 960;

    static int Width();
    static int Height();
    // Sizes below one pixel are raised to one: canvases divide by the screen size.
    static void SetSize(int width, int height);
};

} // namespace sb
