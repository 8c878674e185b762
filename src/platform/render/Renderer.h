#pragma once
#include "platform/EngineSystem.h"
#include "platform/render/RenderPass.h"

namespace sb {

// What the app and the window need of a renderer, whatever draws the frame: the OpenGL backend in
// a window, the null backend in headless runs and tests.
class Renderer : public EngineSystem {
public:
    // Drawable size in pixels; zero (a minimised window) draws nothing.
    virtual void SetTarget(int width, int height) = 0;
    virtual FrameTarget Target() const = 0;
    // Passes drawn over the scene in the order added; not owned.
    virtual void AddOverlayPass(IRenderPass* pass) = 0;
    virtual void RemoveOverlayPass(IRenderPass* pass) = 0;
    virtual int LastFrameDrawCalls() const = 0;
};

} // namespace sb
