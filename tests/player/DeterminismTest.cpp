/*
 * Plays one scripted session in two engines, one after the other, and compares the recorded rigid
 * body poses. PlayOnce builds its own engine, steps it at a fixed 1/60 s through three drags and
 * returns the poses as a flat list of floats.
 */
#include "app/CommandLine.h"
#include "app/GameApp.h"
#include "platform/Engine.h"
#include "platform/input/Pointer.h"
#include "platform/ragdoll/Puppet.h"
#include "platform/physics/RigidBody.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace sb {
namespace {

// The practice arena played twice with the same pulls, on the headless frame clock: every
// position of the player and of the dummy's ragdoll comes out identical to the bit.
std::vector<float> PlayOnce() {
    Engine engine(Engine::Options{STILLBLADE_ASSETS_DIR, nullptr});
    CommandLine practice;
    practice.scene = "TestArena";
    LoadStartScenes(engine, practice);
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) engine.Step(1.0 / 60);
    };
    frames(90);
    const Vec2 pulls[] = {{270, 140}, {350, 300}, {200, 250}};
    for (Vec2 to : pulls) {
        Pointer::Press({270, 420});
        frames(3);
        Pointer::Move(to);
        frames(10);
        Pointer::Release();
        frames(120);
    }
    std::vector<float> state;
    for (const char* name : {"Player", "Target"}) {
        Entity* e = engine.FindEntity(name);
        EXPECT_NE(e, nullptr);
        // ASSERT_NE works only in a void function, and this one returns the state, so a missing
        // entity is reported and then skipped.
        if (!e) continue;
        std::vector<RigidBody*> bodies;
        e->GetComponentsInChildren<RigidBody>(bodies, true);
        for (RigidBody* b : bodies) {
            const Vec3 p = b->Position();
            const Quat q = b->Rotation();
            state.insert(state.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
        }
    }
    return state;
}

TEST(Determinism, TheSameInputsGiveTheSameSimulationBitForBit) {
    const std::vector<float> first = PlayOnce();
    const std::vector<float> second = PlayOnce();
    ASSERT_EQ(first.size(), second.size());
    ASSERT_FALSE(first.empty());
    // Bytes are stricter than float equality: 0.0 and -0.0 differ here. The size check above must
    // come first, because memcmp reads first.size() floats from both vectors.
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
}

} // namespace
} // namespace sb
