#pragma once

namespace sb {

// A service the frame loop drives at its fixed points (platform input, physics, UI input,
// animation, tweens, particles, edge markers, rendering). Where each system runs, and in what
// order, is the table of EngineSystems.h; the engine core knows the systems only by their place
// there, which keeps it free of the libraries they wrap. A system overrides the hooks of the
// steps its row lists (AddSystem checks this when it compiles).
//
// Contract of the hooks: each runs once per step it is listed at, on the engine's thread. A hook
// may create systems (a new one joins the current pass at its row, none is skipped or repeated)
// and call into game code that does what a component hook may (Component.h). No hook may remove
// a system, step the engine, or run another step's hooks.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void PollInput() {}
    virtual void PhysicsStep(float /*step*/) {}
    virtual void UiInput() {}
    virtual void Animate(float /*frameTime*/) {}
    virtual void AfterUpdates(float /*frameTime*/, float /*realFrameTime*/) {}
    // A paused frame's stand-in for AfterUpdates, after the UI's updates: only systems that
    // serve the UI while the world stands (the sound, whose UI clicks and music go on) list it.
    virtual void WhilePaused(float /*uiFrameTime*/) {}
    virtual void Render() {}
};

} // namespace sb
