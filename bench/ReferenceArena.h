#pragma once
// The reference arena (bench/data/reference, docs/performance.md): a fixed scene other engines,
// and raw Bullet (raw_bullet_arena.cpp), can build too. Its components drive it as game code
// would; the game-like arena of bench_physics uses them as well. Built from data and warmed up
// by 120 steps, as every figure of it is measured after.
#include "platform/Engine.h"
#include "platform/Reflect.h"
#include "platform/Time.h"
#include "platform/Transform.h"
#include "platform/TypeRegistry.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"

#include <cmath>

namespace sb::bench {

class ReferenceCharacterDriver : public Component {
public:
    int index = 0;
    void Reflect(Fields& f) override { f("index", index); }

protected:
    void OnCreate() override { body_ = GetComponent<RigidBody>(); }
    void OnPhysicsStep() override {
        const float f = static_cast<float>(step_++);
        const float e = static_cast<float>(index);
        body_->SetVelocity({3 * std::sin(0.01f * f + e), body_->Velocity().y, 3 * std::cos(0.013f * f + e)});
    }

private:
    RigidBody* body_ = nullptr;
    int step_ = 0;
};

class ReferenceBulletMover : public Component {
protected:
    void OnPhysicsStep() override {
        Transform& t = GetTransform();
        Vec3 p = t.Position();
        p.x += 20 * Time::FrameTime();
        if (p.x > 18) p.x -= 36;
        t.SetPosition(p);
    }
};

class ReferenceRays : public Component {
public:
    int rays = 4;
    size_t hits = 0;
    void Reflect(Fields& f) override { f("rays", rays); }

protected:
    void OnPhysicsStep() override {
        const float f = static_cast<float>(step_++);
        for (int r = 0; r < rays; ++r) {
            const Vec3 from(-18, 1, -6 + 4.0f * static_cast<float>(r % 4));
            const Vec3 to(18, 1, from.z + std::sin(0.05f * f));
            hits += Physics::RaycastAll(from, to - from, math::Distance(from, to)).size();
        }
    }

private:
    int step_ = 0;
};

SB_REGISTER_COMPONENT(ReferenceCharacterDriver);
SB_REGISTER_COMPONENT(ReferenceBulletMover);
SB_REGISTER_COMPONENT(ReferenceRays);

struct ReferenceArena {
    static constexpr int WarmUpSteps = 120;
    Engine engine{Engine::Options{STILLBLADE_BENCH_DATA "/reference", nullptr}};

    ReferenceArena() {
        engine.Scenes().LoadScene(0);
        for (int i = 0; i < WarmUpSteps; ++i) StepOnce();
    }
    // One frame of exactly one physics step.
    void StepOnce() { engine.Step(1.0 / 60); }
};

} // namespace sb::bench
