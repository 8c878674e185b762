#pragma once

namespace sb {

// A service the frame loop drives at its fixed points (physics, UI input, animation, tweens,
// particles, rendering). Systems are added by the app or by tests; the engine core knows none of
// them, which keeps it free of the libraries they wrap.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void PollInput() {}
    virtual void BeforePhysicsStep(float /*step*/) {}
    virtual void PhysicsStep(float /*step*/) {}
    virtual void UiInput() {}
    virtual void Animate(float /*frameTime*/) {}
    virtual void AfterUpdates(float /*frameTime*/, float /*realFrameTime*/) {}
    virtual void Render() {}
    virtual void EndOfFrame() {}
};

} // namespace sb
