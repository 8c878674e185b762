#pragma once
#include "platform/EngineSystem.h"

#include "platform/math/Math.h"

#include <vector>

namespace sb {

class Engine;
class ParticleSystem;

// Advances the particle systems of one engine at frame step 9, each with game time or, when it
// asks for it, real time. Systems join on activation and leave on deactivation; nothing here
// calls game code, so the list never changes during a pass.
class ParticleSimulation final : public EngineSystem {
public:
    explicit ParticleSimulation(Engine& engine);
    ~ParticleSimulation() override;

    // The current engine's simulation, created on first use; Current() is null until then.
    static ParticleSimulation& Get();
    static ParticleSimulation* Current();

    void Add(ParticleSystem& ps);
    void Remove(ParticleSystem& ps);
    size_t SystemCount() const { return systems_.size(); }

    void AfterUpdates(float frameTime, float realFrameTime) override;

private:
    Engine& engine_;
    std::vector<ParticleSystem*> systems_;
};

} // namespace sb
