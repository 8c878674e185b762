#pragma once
#include <vector>

namespace sb {

class Engine;

// What the windowed run needs from rendering. The loop owns the window and the buffer swap; a
// renderer draws at the engine's render step and reads the frame back for screenshots.
class IFrameRenderer {
public:
    virtual ~IFrameRenderer() = default;
    // Adds whatever engine systems draw the frame. Called once, with the GL context current; the
    // renderer outlives the engine.
    virtual void Attach(Engine& engine) = 0;
    // The drawable changed size (pixels).
    virtual void Resize(int width, int height) = 0;
    // Reads the frame just drawn, before the swap: width × height RGBA, rows from the top.
    virtual bool Capture(int width, int height, std::vector<unsigned char>& rgba) = 0;
};

} // namespace sb
