// Physics costs. Two arenas: a game-like one (ten characters with the shared humanoid rig, statics,
// trigger bullets, rays), alive and dead; a volley of pooled bullets put away and fired again every
// step; and a fixed reference arena that other engines can build too, so their figures can be set
// side by side.
#include "AllocationCounter.h"
#include "ReferenceArena.h"

#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/ragdoll/Puppet.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace sb::bench {

// --- components that drive the game-like arena and the volley, as game code would ------------

// A pooled bullet: flies straight, goes back to its gun's pool when it hits something or after
// `life` seconds, as the game's pooled bullets do.
class VolleyBullet : public Component {
public:
    Vec3 velocity{0};
    float age = 0;
    float life = 0.5f;
    std::vector<Entity*>* pool = nullptr;
    int hits = 0;

    void Retire() {
        if (!GetEntity().ActiveSelf()) return;
        GetEntity().SetActive(false);
        pool->push_back(&GetEntity());
    }

protected:
    void OnPhysicsStep() override {
        age += Time::FrameTime();
        if (age > life) return Retire();
        GetTransform().Translate(velocity * Time::FrameTime(), Space::World);
    }
    void OnTrigger(Collider& other) override {
        if (other.GetEntity().GetComponent<VolleyBullet>()) return; // bullets pass each other
        ++hits;
        Retire();
    }
};

// Fires `perStep` bullets from its pool every physics step, fanned out across the targets.
class VolleyGun : public Component {
public:
    int perStep = 4;
    std::vector<Entity*> pool;

protected:
    void OnPhysicsStep() override {
        for (int i = 0; i < perStep && !pool.empty(); ++i) {
            Entity& e = *pool.back();
            pool.pop_back();
            const float a = 0.6f * std::sin(0.37f * static_cast<float>(shot_++));
            auto* b = e.GetComponent<VolleyBullet>();
            b->velocity = Vec3(std::sin(a), 0, std::cos(a)) * 30.0f;
            b->age = 0;
            e.GetTransform().SetPosition({0, 1, 0});
            e.SetActive(true);
        }
    }

private:
    int shot_ = 0;
};

namespace {

// --- the game-like arena ---------------------------------------------------------------------

struct GameArena {
    Engine engine{Engine::Options{STILLBLADE_ASSETS_DIR, nullptr}};
    std::vector<Puppet*> puppets;
    std::vector<RigidBody*> capsules;

    Entity& Make(const char* name, Vec3 pos, const char* layer) {
        Entity& e = engine.CreateEntity(name);
        e.SetActive(false);
        e.GetTransform().SetPosition(pos);
        e.SetLayer(engine.GetProject().NameToLayer(layer));
        return e;
    }

    GameArena() {
        Entity& ground = Make("Ground", {0, -0.5f, 0}, "Obstacle");
        ground.AddComponent<BoxCollider>().size = {40, 1, 40};
        ground.SetActive(true);
        for (int i = 0; i < 49; ++i) {
            Entity& wall = Make("Wall", {-18.0f + 6 * static_cast<float>(i % 7), 1, -18.0f + 6 * static_cast<float>(i / 7)}, "Obstacle");
            wall.AddComponent<BoxCollider>().size = {1, 2, 1};
            wall.SetActive(true);
        }
        Entity& rig = engine.GetAssets().Template("templates/HumanoidRig");
        for (int c = 0; c < 10; ++c) {
            Entity& e = Make("Character", {-13.5f + 3 * static_cast<float>(c), 0.5f, 3.0f * static_cast<float>(c % 3)}, "Character");
            auto& body = e.AddComponent<RigidBody>();
            body.SetMass(70);
            RigidbodyConstraints lock;
            lock.freezeRotationX = lock.freezeRotationY = lock.freezeRotationZ = true;
            body.SetConstraints(lock);
            auto& capsule = e.AddComponent<CapsuleCollider>();
            capsule.radius = 0.35f;
            capsule.height = 1.7f;
            capsule.SetCenter({0, 0.35f, 0});
            e.AddComponent<ReferenceCharacterDriver>().index = c;
            Entity& puppet = Instantiate(rig, &e.GetTransform());
            puppet.GetTransform().SetLocalPosition({0, -0.5f, 0});
            e.SetActive(true);
            puppets.push_back(puppet.GetComponent<Puppet>());
            capsules.push_back(&body);
        }
        for (int b = 0; b < 100; ++b) {
            Entity& bullet = Make("Bullet", {-18 + 0.36f * static_cast<float>(b), 1, -15 + 0.3f * static_cast<float>(b)}, "Default");
            auto& s = bullet.AddComponent<SphereCollider>();
            s.radius = 0.1f;
            s.SetTrigger(true);
            bullet.AddComponent<ReferenceBulletMover>();
            bullet.SetActive(true);
        }
        Entity& rays = engine.CreateEntity("Rays");
        rays.AddComponent<ReferenceRays>().rays = 6;
    }

    void KillAll() {
        for (size_t i = 0; i < puppets.size(); ++i) {
            puppets[i]->Kill();
            capsules[i]->GetEntity().GetComponent<CapsuleCollider>()->SetEnabled(false);
            for (const Muscle& m : puppets[i]->Muscles()) m.body->SetKinematic(false);
        }
    }
    void Throw(int salt) {
        for (size_t i = 0; i < puppets.size(); ++i) {
            const float a = static_cast<float>(salt + static_cast<int>(i));
            puppets[i]->Muscles().front().body->AddForce({60 * std::sin(a), 40, 60 * std::cos(a)}, ForceMode::Impulse);
        }
    }
};

void RunSteps(benchmark::State& state, GameArena& arena, bool dead) {
    for (int i = 0; i < 120; ++i) arena.engine.Step(0.02);
    AllocationScope allocations;
    const uint64_t bulletStart = PhysicsWorld::BulletAllocationCount();
    int64_t steps = 0;
    for (auto _ : state) {
        // Dead bodies would settle and sleep; throwing them again now and then keeps them tumbling.
        if (dead && steps % 50 == 0) {
            state.PauseTiming();
            arena.Throw(static_cast<int>(steps));
            state.ResumeTiming();
        }
        arena.engine.Step(0.02); // exactly one physics step
        ++steps;
    }
    const uint64_t allocated = allocations.Allocations();
    state.counters["allocs_per_step"] = static_cast<double>(allocated) / static_cast<double>(steps);
    // Bullet's side too: the blocks of new pairs come back from its recycled slabs.
    const uint64_t bulletAllocated = PhysicsWorld::BulletAllocationCount() - bulletStart;
    state.counters["bullet_allocs_per_step"] = static_cast<double>(bulletAllocated) / static_cast<double>(steps);
    if (allocated != 0) state.SkipWithError("a warm physics step allocated on the heap");
    else if (bulletAllocated != 0) state.SkipWithError("a warm physics step allocated on Bullet's heap");
}

void BM_GameArenaStepAlive(benchmark::State& state) {
    GameArena arena;
    RunSteps(state, arena, false);
}
BENCHMARK(BM_GameArenaStepAlive)->Unit(benchmark::kMicrosecond);

void BM_GameArenaStepDead(benchmark::State& state) {
    GameArena arena;
    arena.engine.Step(0.02);
    arena.KillAll();
    arena.Throw(0);
    RunSteps(state, arena, true);
}
BENCHMARK(BM_GameArenaStepDead)->Unit(benchmark::kMicrosecond);

// --- pooled bullets: a gun volley --------------------------------------------------------------

// A gun fires 4 trigger bullets (pooled, 80 in all) every step across a range of 12 static targets
// and walls; each bullet goes back to the pool when it hits one or after 0.5 s. So every step
// about four bullets are put away and four come back at the muzzle: warm, neither our heap nor
// Bullet's may be touched.
void BM_PooledBulletVolley(benchmark::State& state) {
    Engine engine{Engine::Options{STILLBLADE_ASSETS_DIR, nullptr}};
    auto make = [&](const char* name, Vec3 pos, const char* layer) -> Entity& {
        Entity& e = engine.CreateEntity(name);
        e.SetActive(false);
        e.GetTransform().SetPosition(pos);
        e.SetLayer(engine.GetProject().NameToLayer(layer));
        return e;
    };
    Entity& ground = make("Ground", {0, -0.5f, 0}, "Obstacle");
    ground.AddComponent<BoxCollider>().size = {40, 1, 40};
    ground.SetActive(true);
    for (int i = 0; i < 12; ++i) {
        const float x = -8.0f + 1.5f * static_cast<float>(i);
        Entity& target = make("Target", {x, 1, 9.0f + static_cast<float>(i % 3)}, "Obstacle");
        target.AddComponent<BoxCollider>().size = {1, 2, 1};
        target.SetActive(true);
    }
    Entity& back = make("BackWall", {0, 1, 16}, "Obstacle");
    back.AddComponent<BoxCollider>().size = {40, 2, 1};
    back.SetActive(true);
    Entity& gunEntity = make("Gun", {0, 1, 0}, "Default");
    auto& gun = gunEntity.AddComponent<VolleyGun>();
    gun.pool.reserve(80);
    for (int b = 0; b < 80; ++b) {
        Entity& bullet = make("Bullet", {0, 1, 0}, "Default");
        auto& s = bullet.AddComponent<SphereCollider>();
        s.radius = 0.1f;
        s.SetTrigger(true);
        auto& vb = bullet.AddComponent<VolleyBullet>();
        vb.pool = &gun.pool;
        gun.pool.push_back(&bullet);
        bullet.SetActive(true);
    }
    // Every bullet has been in the world once before the pool starts, as after a first volley: a
    // bullet's first time out builds its shape and collision object, and that is not the warm case.
    std::vector<Entity*> all = gun.pool;
    engine.Step(0.02);
    gun.pool.clear();
    for (Entity* b : all) b->GetComponent<VolleyBullet>()->Retire();
    gunEntity.SetActive(true);
    for (int i = 0; i < 240; ++i) engine.Step(0.02);
    auto totalHits = [&] {
        int n = 0;
        for (Entity* b : all) n += b->GetComponent<VolleyBullet>()->hits;
        return n;
    };
    const int hitsBefore = totalHits();

    AllocationScope allocations;
    const uint64_t bulletStart = PhysicsWorld::BulletAllocationCount();
    int64_t steps = 0;
    for (auto _ : state) {
        engine.Step(0.02);
        ++steps;
    }
    const uint64_t allocated = allocations.Allocations();
    const uint64_t bulletAllocated = PhysicsWorld::BulletAllocationCount() - bulletStart;
    state.counters["allocs_per_step"] = static_cast<double>(allocated) / static_cast<double>(steps);
    state.counters["bullet_allocs_per_step"] = static_cast<double>(bulletAllocated) / static_cast<double>(steps);
    state.counters["in_flight"] = 80.0 - static_cast<double>(gun.pool.size());
    state.counters["hits_per_step"] = static_cast<double>(totalHits() - hitsBefore) / static_cast<double>(steps);
    if (allocated != 0) state.SkipWithError("a warm volley step allocated on the heap");
    else if (bulletAllocated != 0) state.SkipWithError("a warm volley step allocated on Bullet's heap");
}
BENCHMARK(BM_PooledBulletVolley)->Unit(benchmark::kMicrosecond);

// --- the reference arena, built from bench/data/reference -------------------------------------

} // namespace

namespace {

void BM_ReferenceArenaStep(benchmark::State& state) {
    ReferenceArena arena;
    AllocationScope allocations;
    const uint64_t bulletStart = PhysicsWorld::BulletAllocationCount();
    int64_t steps = 0;
    for (auto _ : state) {
        arena.StepOnce();
        ++steps;
    }
    const uint64_t allocated = allocations.Allocations();
    state.counters["allocs_per_step"] = static_cast<double>(allocated) / static_cast<double>(steps);
    state.counters["bullet_allocs_per_step"] =
        static_cast<double>(PhysicsWorld::BulletAllocationCount() - bulletStart) / static_cast<double>(steps);
    state.counters["bodies"] = PhysicsWorld::Get().BodyCount();
}
BENCHMARK(BM_ReferenceArenaStep)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace sb::bench

BENCHMARK_MAIN();
