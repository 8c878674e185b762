#include "platform/particles/ParticleSystem.h"

#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "platform/particles/ParticleSimulation.h"

#include <algorithm>
#include <cmath>

namespace sb {

SB_REGISTER_COMPONENT(ParticleSystem);

namespace {
// A looping system far shorter than a frame would otherwise walk thousands of cycles per frame
// (each firing its bursts into a pool that is long full). Past this many cycles in one advance
// the rest of the frame's cycles are skipped; rate emission, which does not depend on cycles,
// still covers the whole frame.
constexpr int kMaxCyclesPerAdvance = 16;
// Big enough for any effect on a phone; a typo of a few zeros would otherwise reserve gigabytes.
constexpr int kMaxPoolSize = 100000;
} // namespace

ParticleSystem::~ParticleSystem() = default;

void ParticleSystem::Reflect(Fields& f) {
    f("duration", duration);
    f("looping", looping);
    f("playOnCreate", playOnCreate);
    f("startDelay", startDelay);
    f("startLifetime", startLifetime);
    f("startSpeed", startSpeed);
    f("startSize", startSize);
    f("startColor", startColor);
    f("gravityModifier", gravityModifier);
    f("simulationSpace", simulationSpace);
    f("useUnscaledTime", useUnscaledTime);
    f("maxParticles", maxParticles);
    f("rateOverTime", rateOverTime);
    f("bursts", bursts);
    f("shape", shape);
    f("sizeOverLifetime", sizeOverLifetime);
    f("colorOverLifetime", colorOverLifetime);
    f("randomSeed", randomSeed);
    f.Require(duration > 0, "duration", "must be positive");
    f.Require(startDelay >= 0, "startDelay", "must not be negative");
    f.Require(startLifetime > 0, "startLifetime", "must be positive");
    f.Require(startSize >= 0, "startSize", "must not be negative");
    f.Require(maxParticles > 0, "maxParticles", "must be positive");
    f.Require(maxParticles <= kMaxPoolSize, "maxParticles", "must be at most 100000");
    f.Require(rateOverTime >= 0, "rateOverTime", "must not be negative");
}

// --- life ------------------------------------------------------------------------------------

void ParticleSystem::OnCreate() {
    random_.Seed(static_cast<uint32_t>(randomSeed));
    EnsurePool();
    if (playOnCreate) Play(false); // children with the flag play themselves
}

// The pool, and room on the play event for the cues beside the system (a sound, a shake).
void ParticleSystem::Prewarm() {
    EnsurePool();
    OnPlayEvent.Reserve(2);
}

void ParticleSystem::OnActivate() { ParticleSimulation::Get().Add(*this); }

void ParticleSystem::OnDeactivate() {
    if (ParticleSimulation* s = ParticleSimulation::Current()) s->Remove(*this);
    playing_ = false;
    particles_.clear();
}

void ParticleSystem::EnsurePool() {
    const size_t cap = std::min(Capacity(), static_cast<size_t>(kMaxPoolSize));
    if (particles_.capacity() < cap) particles_.reserve(cap);
}

// --- playback --------------------------------------------------------------------------------

// This system, then every system below its entity (inactive ones too: they take the state and
// run once activated), parents before children. The walk allocates nothing.
template <class F>
void ParticleSystem::ForTree(bool withChildren, F&& f) {
    if (!withChildren) {
        f(*this);
        return;
    }
    struct Walk {
        static void Run(Entity& e, F& fn) {
            for (size_t i = 0; i < e.ComponentCount(); ++i) {
                if (auto* ps = dynamic_cast<ParticleSystem*>(&e.ComponentAt(i))) fn(*ps);
            }
            for (size_t i = 0; i < e.ChildCount(); ++i) Run(e.Child(i), fn);
        }
    };
    Walk::Run(GetEntity(), f);
}

void ParticleSystem::Play(bool withChildren) {
    OnPlayEvent.Raise();
    ForTree(withChildren, [](ParticleSystem& ps) {
        if (ps.playing_) return;
        ps.playing_ = true;
        ps.delayLeft_ = ps.startDelay > 0 ? ps.startDelay : 0;
        ps.cycleTime_ = 0;
        ps.rateAccumulator_ = 0;
        ps.EnsurePool();
    });
}

void ParticleSystem::Stop(bool withChildren) {
    ForTree(withChildren, [](ParticleSystem& ps) {
        ps.playing_ = false;
        ps.delayLeft_ = 0;
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForTree(withChildren, [](ParticleSystem& ps) { ps.particles_.clear(); });
}

// --- simulation ------------------------------------------------------------------------------

void ParticleSystem::Advance(float dt, Vec3 worldGravity) {
    if (!(dt > 0)) return; // frozen time freezes the effect, emission included
    if (particles_.empty() && !playing_) return;
    const Transform::WorldPose pose = GetTransform().World();
    Vec3 gravity = worldGravity * gravityModifier;
    // Local particles are integrated in the entity's frame, so gravity is carried into it; a
    // flattened axis (scale 0) gets no pull instead of an infinite one.
    if (simulationSpace == ParticleSimulationSpace::Local)
        gravity = math::InverseTransformPoint(Vec3(0), pose.rotation, pose.scale, gravity);

    // Live particles first (swap-removing the dead), so the ones born below are not aged twice.
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        ++i;
    }
    if (playing_) EmitForTime(dt, pose, gravity);
}

void ParticleSystem::EmitForTime(float dt, const Transform::WorldPose& pose, Vec3 gravity) {
    float t = dt;
    if (delayLeft_ > 0) {
        if (t <= delayLeft_) {
            delayLeft_ -= t;
            return;
        }
        t -= delayLeft_;
        delayLeft_ = 0;
    }

    // A system without a duration (only possible from code; the loader refuses it) is an instant:
    // its bursts at time 0 go off once, it emits nothing over time, and it stops.
    if (!(duration > 0)) {
        for (const ParticleBurst& b : bursts)
            if (b.time <= 0) EmitBurst(b.count, t, pose, gravity);
        playing_ = false;
        return;
    }

    EmitOverTime(t, pose, gravity);
    EmitBurstsOfCycles(t, pose, gravity);
}

// `rate` a second, spread evenly over the span emitted in, each particle aged from its moment of
// birth to the end of the frame.
void ParticleSystem::EmitOverTime(float t, const Transform::WorldPose& pose, Vec3 gravity) {
    const float span = looping ? t : std::min(t, duration - cycleTime_);
    const float rate = rateOverTime > 0 ? rateOverTime : 0;
    if (rate > 0 && span > 0) {
        const float before = rateAccumulator_;
        rateAccumulator_ += rate * span;
        const float whole = std::floor(rateAccumulator_);
        rateAccumulator_ -= whole;
        const size_t room = Capacity() > particles_.size() ? Capacity() - particles_.size() : 0;
        const size_t n = static_cast<size_t>(std::min(whole, static_cast<float>(room)));
        for (size_t k = 0; k < n; ++k) {
            const float birth = (static_cast<float>(k) + 1.0f - before) / rate; // seconds into the span
            EmitOne(t - birth, pose, gravity);
        }
    }
}

// Cycle by cycle. Within a cycle a burst goes off when the frame's stretch [from, to) holds its
// time; the last stretch of a system that does not loop includes the end, so a burst timed at
// `duration` still fires.
void ParticleSystem::EmitBurstsOfCycles(float t, const Transform::WorldPose& pose, Vec3 gravity) {
    float cursor = cycleTime_;
    float consumed = 0; // seconds of this frame already walked
    float left = t;
    for (int cycles = 0;;) {
        const bool reachesEnd = left >= duration - cursor;
        const float to = reachesEnd ? duration : cursor + left;
        const bool closed = reachesEnd && !looping;
        for (const ParticleBurst& b : bursts) {
            if (b.time >= cursor && (b.time < to || (closed && b.time <= to)))
                EmitBurst(b.count, t - (consumed + b.time - cursor), pose, gravity);
        }
        consumed += to - cursor;
        left -= to - cursor;
        cursor = to;
        if (!reachesEnd) break;
        if (!looping) {
            playing_ = false;
            break;
        }
        cursor = 0;
        if (left <= 0) break;
        if (++cycles >= kMaxCyclesPerAdvance) {
            cursor = std::fmod(left, duration);
            break;
        }
    }
    cycleTime_ = cursor;
}

void ParticleSystem::EmitBurst(int count, float age, const Transform::WorldPose& pose, Vec3 gravity) {
    for (int i = 0; i < count && particles_.size() < Capacity(); ++i) EmitOne(age, pose, gravity);
}

void ParticleSystem::EmitOne(float age, const Transform::WorldPose& pose, Vec3 gravity) {
    if (particles_.size() >= Capacity()) return;
    // Where and which way, in the entity's frame (+z is forward).
    Vec3 position(0);
    Vec3 direction(0, 0, 1);
    if (shape.type == ParticleShapeType::Sphere) {
        const float z = random_.Range(-1.0f, 1.0f);
        const float a = random_.Range(0.0f, 2.0f * math::kPi);
        const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
        direction = Vec3(r * std::cos(a), r * std::sin(a), z);
        position = direction * (shape.radius * std::cbrt(random_.Next01())); // uniform in the ball
    } else {
        const float a = random_.Range(0.0f, 2.0f * math::kPi);
        const float r = shape.radius * std::sqrt(random_.Next01()); // uniform on the disc
        position = Vec3(r * std::cos(a), r * std::sin(a), 0);
        const float cosMin = std::cos(math::Clamp(shape.angle, 0.0f, 90.0f) * math::kDegToRad);
        const float c = random_.Range(cosMin, 1.0f);
        const float s = std::sqrt(std::max(0.0f, 1.0f - c * c));
        const float b = random_.Range(0.0f, 2.0f * math::kPi);
        direction = Vec3(s * std::cos(b), s * std::sin(b), c);
    }
    // Dead at birth (no lifetime, or born and gone within the frame): nothing to keep.
    if (!(startLifetime > 0) || age >= startLifetime) return;
    age = std::max(age, 0.0f);

    Particle p;
    p.lifetime = startLifetime;
    p.age = age;
    p.velocity = direction * startSpeed;
    p.position = position;
    if (simulationSpace == ParticleSimulationSpace::World) {
        p.position = math::TransformPoint(pose.position, pose.rotation, pose.scale, position);
        p.velocity = pose.rotation * p.velocity;
    }
    p.velocity += gravity * age;
    p.position += p.velocity * age;
    particles_.push_back(p);
}

// --- read access -----------------------------------------------------------------------------

ParticleView ParticleSystem::View(const Particle& p, const Transform::WorldPose& pose) const {
    ParticleView v;
    v.position = simulationSpace == ParticleSimulationSpace::Local
                     ? math::TransformPoint(pose.position, pose.rotation, pose.scale, p.position)
                     : p.position;
    const float t = p.lifetime > 0 ? math::Clamp01(p.age / p.lifetime) : 1.0f;
    v.size = startSize * std::lerp(sizeOverLifetime.start, sizeOverLifetime.end, t);
    v.color = startColor * glm::mix(colorOverLifetime.start, colorOverLifetime.end, t);
    v.age = p.age;
    v.lifetime = p.lifetime;
    return v;
}

ParticleView ParticleSystem::GetParticle(size_t index) const { return View(particles_.at(index), GetTransform().World()); }

void ParticleSystem::GetParticles(std::vector<ParticleView>& out) const {
    out.clear();
    const Transform::WorldPose pose = GetTransform().World();
    for (const Particle& p : particles_) out.push_back(View(p, pose));
}

} // namespace sb
