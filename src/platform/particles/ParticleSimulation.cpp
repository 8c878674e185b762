#include "platform/particles/ParticleSimulation.h"

#include "platform/Engine.h"
#include "platform/particles/ParticleSystem.h"

namespace sb {

namespace {
ParticleSimulation* gSimulation = nullptr;
}

ParticleSimulation::ParticleSimulation(Engine& engine) : engine_(engine) {
    gSimulation = this;
    systems_.reserve(64);
}

ParticleSimulation::~ParticleSimulation() {
    for (ParticleSystem* ps : systems_) ps->simIndex_ = -1;
    if (gSimulation == this) gSimulation = nullptr;
}

ParticleSimulation* ParticleSimulation::Current() { return gSimulation; }

ParticleSimulation& ParticleSimulation::Get() {
    if (!gSimulation) {
        Engine& e = Engine::Current();
        e.AddSystem<ParticleSimulation>(e);
    }
    return *gSimulation;
}

void ParticleSimulation::Add(ParticleSystem& ps) {
    if (ps.simIndex_ >= 0) return;
    ps.simIndex_ = static_cast<int>(systems_.size());
    systems_.push_back(&ps);
}

// Order between systems does not matter (each has its own generator), so removal swaps the last
// one into the gap.
void ParticleSimulation::Remove(ParticleSystem& ps) {
    if (ps.simIndex_ < 0) return;
    const size_t i = static_cast<size_t>(ps.simIndex_);
    systems_[i] = systems_.back();
    systems_[i]->simIndex_ = static_cast<int>(i);
    systems_.pop_back();
    ps.simIndex_ = -1;
}

void ParticleSimulation::AfterUpdates(float frameTime, float realFrameTime) {
    // Read every frame: the project's gravity is the one physics uses.
    const auto& g = engine_.GetProject().gravity;
    const Vec3 gravity(g[0], g[1], g[2]);
    for (ParticleSystem* ps : systems_) {
        if (!ps->IsActiveAndEnabled()) continue;
        ps->Advance(ps->useUnscaledTime ? realFrameTime : frameTime, gravity);
    }
}

} // namespace sb
