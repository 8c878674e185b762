// The reference arena (bench/data/reference, docs/performance.md) written straight on Bullet, as
// a game with no engine between it and Bullet would write it: Bullet's own world with its
// defaults, plain shapes, filter groups for the layer matrix, the rays through Bullet's all-hits
// callback. It is what the engine's reference arena is measured against (bench/perf_gate.sh):
// both are counted by callgrind in the same run, from the 121st step on.
//
// What each step does, in the engine's order: every character's horizontal velocity is set, the
// trigger spheres are moved, four all-hits rays are cast, the kinematic parts are placed on their
// characters, Bullet steps once, and the game's side reads back what it needs (each moving body's
// pose and the contacts of every pair with a trigger in it).
//
// Usage: raw_bullet_arena [steps]   (default 200 measured steps after the 120-step warm-up)
#include "CallgrindRegion.h"

#include <btBulletDynamicsCommon.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr float Step = 1.0f / 60;
constexpr int WarmUp = 120;

// The layer matrix of the reference project, as filter groups: the ragdoll parts meet neither
// the characters nor one another, and two objects Bullet never moves (the statics and the
// kinematic parts) are never paired.
constexpr int Static = 1 << 0, Character = 1 << 1, Part = 1 << 2, Trigger = 1 << 3;
constexpr int StaticMask = Character | Trigger;
constexpr int CharacterMask = Static | Character | Trigger;
constexpr int PartMask = Trigger;
constexpr int TriggerMask = Static | Character | Part | Trigger;

// The parts' places on an enemy (templates/Enemy.json).
const std::array<btVector3, 11> PartOffsets{{
    {0.25f, -0.3f, 0.0f},
    {0.2103f, -0.24f, 0.1352f},
    {0.1039f, -0.18f, 0.2274f},
    {-0.0356f, -0.12f, 0.2475f},
    {-0.1637f, -0.06f, 0.1889f},
    {-0.2399f, 0.0f, 0.0704f},
    {-0.2399f, 0.06f, -0.0704f},
    {-0.1637f, 0.12f, -0.1889f},
    {-0.0356f, 0.18f, -0.2475f},
    {0.1039f, 0.24f, -0.2274f},
    {0.2103f, 0.3f, -0.1352f},
}};

struct Arena {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<btRigidBody*> characters;
    std::vector<btRigidBody*> parts; // 11 per enemy, in order
    std::vector<btCollisionObject*> triggers;
    std::vector<btTransform> poses; // what the game reads back after a step
    btCollisionWorld::AllHitsRayResultCallback rays{btVector3(0, 0, 0), btVector3(0, 0, 0)};
    size_t hits = 0, triggerContacts = 0;
    int steps = 0;

    template <class Shape, class... Args> Shape& MakeShape(Args... args) {
        shapes.push_back(std::make_unique<Shape>(args...));
        return static_cast<Shape&>(*shapes.back());
    }

    void AddStatic(btVector3 position, btVector3 size) {
        auto& shape = MakeShape<btBoxShape>(size * 0.5f);
        auto body = std::make_unique<btRigidBody>(0.0f, nullptr, &shape);
        body->setWorldTransform(btTransform(btQuaternion::getIdentity(), position));
        world.addRigidBody(body.get(), Static, StaticMask);
        objects.push_back(std::move(body));
    }

    btRigidBody& AddCharacter(btVector3 position, btCollisionShape& shape) {
        btVector3 inertia(0, 0, 0);
        shape.calculateLocalInertia(70, inertia);
        auto body = std::make_unique<btRigidBody>(70.0f, nullptr, &shape, inertia);
        body->setWorldTransform(btTransform(btQuaternion::getIdentity(), position));
        body->setAngularFactor(0); // rotation locked
        world.addRigidBody(body.get(), Character, CharacterMask);
        characters.push_back(body.get());
        objects.push_back(std::move(body));
        return *characters.back();
    }

    void AddPart(btVector3 position, btCollisionShape& shape) {
        auto body = std::make_unique<btRigidBody>(0.0f, nullptr, &shape);
        body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        body->setActivationState(DISABLE_DEACTIVATION);
        body->setWorldTransform(btTransform(btQuaternion::getIdentity(), position));
        world.addRigidBody(body.get(), Part, PartMask);
        parts.push_back(body.get());
        objects.push_back(std::move(body));
    }

    void AddTrigger(btVector3 position, btCollisionShape& shape) {
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(&shape);
        object->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_KINEMATIC_OBJECT);
        object->setActivationState(DISABLE_DEACTIVATION);
        object->setWorldTransform(btTransform(btQuaternion::getIdentity(), position));
        world.addCollisionObject(object.get(), Trigger, TriggerMask);
        triggers.push_back(object.get());
        objects.push_back(std::move(object));
    }

    Arena() {
        world.setGravity(btVector3(0, -10, 0));
        AddStatic({0, -1, 0}, {40, 2, 40});
        AddStatic({0, 2, 20}, {40, 4, 1});
        AddStatic({0, 2, -20}, {40, 4, 1});
        AddStatic({20, 2, 0}, {1, 4, 40});
        AddStatic({-20, 2, 0}, {1, 4, 40});
        for (int i = 0; i < 6; ++i) AddStatic({-12.0f + 5.0f * static_cast<float>(i), 2, 6}, {2, 4, 2});
        // A capsule's height counts both caps; Bullet's counts the straight part only.
        auto& capsule = MakeShape<btCapsuleShape>(0.4f, 1.0f - 2 * 0.4f);
        auto& partShape = MakeShape<btCapsuleShape>(0.08f, 0.4f - 2 * 0.08f);
        for (int e = 0; e <= 10; ++e) {
            const btVector3 at(-15.0f + 3.0f * static_cast<float>(e), 1, -5.0f + 4.0f * static_cast<float>(e % 3));
            AddCharacter(at, capsule);
            if (e == 0) continue; // the player has no parts
            for (const btVector3& offset : PartOffsets) AddPart(at + offset, partShape);
        }
        auto& sphere = MakeShape<btSphereShape>(0.1f);
        for (int b = 0; b < 30; ++b)
            AddTrigger({-18.0f + 1.2f * static_cast<float>(b), 1, -14.5f + static_cast<float>(b)}, sphere);
        poses.resize(characters.size());
        rays.m_collisionFilterGroup = -1; // every group answers a ray
        rays.m_collisionFilterMask = -1;
    }

    void Cast(const btVector3& from, const btVector3& to) {
        rays.m_rayFromWorld = from;
        rays.m_rayToWorld = to;
        rays.m_closestHitFraction = 1;
        rays.m_collisionObject = nullptr;
        rays.m_collisionObjects.resize(0);
        rays.m_hitNormalWorld.resize(0);
        rays.m_hitPointWorld.resize(0);
        rays.m_hitFractions.resize(0);
        world.rayTest(from, to, rays);
        hits += static_cast<size_t>(rays.m_collisionObjects.size());
    }

    void StepOnce() {
        const float f = static_cast<float>(steps++);
        for (size_t i = 0; i < characters.size(); ++i) {
            btRigidBody& body = *characters[i];
            const float e = static_cast<float>(i);
            body.setLinearVelocity({3 * std::sin(0.01f * f + e), body.getLinearVelocity().y(), 3 * std::cos(0.013f * f + e)});
            body.activate();
        }
        for (btCollisionObject* t : triggers) {
            btVector3 p = t->getWorldTransform().getOrigin();
            p.setX(p.x() + 20 * Step);
            if (p.x() > 18) p.setX(p.x() - 36);
            t->getWorldTransform().setOrigin(p);
            world.updateSingleAabb(t); // rays see it where it is now
        }
        for (int r = 0; r < 4; ++r) {
            const btVector3 from(-18, 1, -6 + 4.0f * static_cast<float>(r));
            Cast(from, btVector3(18, 1, from.z() + std::sin(0.05f * f)));
        }
        for (size_t e = 1; e < characters.size(); ++e) {
            const btVector3 at = characters[e]->getWorldTransform().getOrigin();
            for (size_t p = 0; p < PartOffsets.size(); ++p)
                parts[(e - 1) * PartOffsets.size() + p]->setWorldTransform(btTransform(btQuaternion::getIdentity(), at + PartOffsets[p]));
        }
        world.stepSimulation(Step, 0, Step);
        for (size_t i = 0; i < characters.size(); ++i) poses[i] = characters[i]->getWorldTransform();
        const int manifolds = dispatcher.getNumManifolds();
        for (int m = 0; m < manifolds; ++m) {
            const btPersistentManifold* pm = dispatcher.getManifoldByIndexInternal(m);
            if (pm->getNumContacts() == 0) continue;
            if (!pm->getBody0()->hasContactResponse() || !pm->getBody1()->hasContactResponse()) ++triggerContacts;
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    const int measured = argc > 1 ? std::atoi(argv[1]) : 200;
    if (measured <= 0) {
        std::fprintf(stderr, "raw_bullet_arena: the step count must be a positive number, not '%s'\n", argv[1]);
        return 2;
    }
    Arena arena;
    for (int i = 0; i < WarmUp; ++i) arena.StepOnce();
    sb::bench::BeginCounting();
    for (int i = 0; i < measured; ++i) arena.StepOnce();
    sb::bench::EndCounting("raw_bullet_arena");
    std::printf("raw_bullet_arena: %d steps, %zu ray hits, %zu trigger contacts\n", measured, arena.hits, arena.triggerContacts);
    return 0;
}
