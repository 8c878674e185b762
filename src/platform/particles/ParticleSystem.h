#pragma once
#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Transform.h"
#include "platform/math/Math.h"
#include "platform/particles/ParticleModules.h"
#include "platform/particles/ParticleRandom.h"

#include <cstddef>
#include <vector>

namespace sb {

// A particle emitter. While playing it emits `rateOverTime` particles a second and its `bursts`
// at their times in each cycle of `duration` seconds; a looping system starts a new cycle at the
// end of each one, any other stops emitting. Particles are born on the emission shape with
// `startSpeed`, fall with the project's gravity times `gravityModifier`, and die after
// `startLifetime` seconds, their size and colour following the over-lifetime multipliers.
//
// ParticleSimulation advances every active, enabled system at frame step 9 with game time, or
// real time when `useUnscaledTime` is set. Live particles sit in a pool of `maxParticles` set up
// when the system is created or played, so steady play allocates nothing; emission beyond the
// pool is dropped. Random numbers come from the system's own generator seeded with `randomSeed`,
// so the same frames give the same particles.
//
// Deactivating the entity (or disabling the component) stops the system and clears its
// particles: an effect switched off vanishes, and the next Play starts it afresh.
class ParticleSystem : public Component {
public:
    struct Particle {
        Vec3 position{0}; // in the simulation space
        Vec3 velocity{0};
        float age = 0;
        float lifetime = 0;
    };

    ~ParticleSystem() override;
    std::string_view TypeName() const override { return "ParticleSystem"; }
    void Reflect(Fields& f) override;

    // --- authored ----------------------------------------------------------------------------
    float duration = 5;
    bool looping = true;
    bool playOnCreate = true;
    float startDelay = 0;
    float startLifetime = 5;
    float startSpeed = 5;
    float startSize = 1;
    Color startColor{1};
    float gravityModifier = 0;
    ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::Local;
    bool useUnscaledTime = false;
    int maxParticles = 1000;
    float rateOverTime = 10;
    std::vector<ParticleBurst> bursts;
    ParticleShape shape;
    ParticleSizeOverLifetime sizeOverLifetime;
    ParticleColorOverLifetime colorOverLifetime;
    int randomSeed = 1;

    // --- playback ----------------------------------------------------------------------------
    // Starts emitting from the beginning of the cycle (after startDelay); a system already playing
    // carries on. With children, every particle system below this entity plays too.
    void Play(bool withChildren = true);
    // Stops emitting; live particles finish their lives.
    void Stop(bool withChildren = true);
    // Removes every live particle; playing systems keep emitting.
    void Clear(bool withChildren = true);
    bool IsPlaying() const { return playing_; }
    // Raised by every Play asked of this very system, playing or not, before it starts: a sound
    // that goes with the effect hears each play, a replay in place included.
    Event<> OnPlayEvent;
    // Playing, or particles still alive.
    bool IsAlive() const { return playing_ || !particles_.empty(); }

    // --- read access for the renderer ----------------------------------------------------------
    size_t ParticleCount() const { return particles_.size(); }
    // Position in world space, current size and colour, age and lifetime.
    ParticleView GetParticle(size_t index) const;
    // All live particles; reuses `out`'s storage, so a renderer that keeps its buffer allocates
    // nothing per frame.
    void GetParticles(std::vector<ParticleView>& out) const;
    size_t PoolCapacity() const { return particles_.capacity(); }
    // Seconds into the current cycle (0 until the start delay has passed).
    float PlaybackTime() const { return cycleTime_; }

    // Called by ParticleSimulation once per frame with this system's delta.
    void Advance(float dt, Vec3 worldGravity);

protected:
    void Prewarm() override;
    void OnCreate() override;
    void OnActivate() override;
    void OnDeactivate() override;

private:
    friend class ParticleSimulation;
    template <class F>
    void ForTree(bool withChildren, F&& f);
    void EnsurePool();
    size_t Capacity() const { return maxParticles > 0 ? static_cast<size_t>(maxParticles) : 0; }
    void EmitForTime(float dt, const Transform::WorldPose& pose, Vec3 gravity);
    void EmitOverTime(float t, const Transform::WorldPose& pose, Vec3 gravity);
    void EmitBurstsOfCycles(float t, const Transform::WorldPose& pose, Vec3 gravity);
    void EmitBurst(int count, float age, const Transform::WorldPose& pose, Vec3 gravity);
    void EmitOne(float age, const Transform::WorldPose& pose, Vec3 gravity);
    ParticleView View(const Particle& p, const Transform::WorldPose& pose) const;

    std::vector<Particle> particles_;
    ParticleRandom random_;
    bool playing_ = false;
    float delayLeft_ = 0;
    float cycleTime_ = 0;
    float rateAccumulator_ = 0;
    int simIndex_ = -1; // place in ParticleSimulation's list
};

} // namespace sb
