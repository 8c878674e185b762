#include "platform/Engine.h"

#include "app/InputRecording.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/audio/AudioSystem.h"
#include "platform/input/KeyboardInput.h"
#include "platform/input/PointerInput.h"
#include "platform/particles/ParticleSimulation.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/NullRenderer.h"
#include "platform/tween/TweenSystem.h"
#include "platform/ui/UiEventSystem.h"
#include "platform/ui/indicators/EdgeMarkerSystem.h"
#include "platform/window/WindowInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace sb {
namespace {

using Slot = SystemSlot;

// Makes each system the way the game does (first use, or the app adding it).
void Make(Engine& engine, Slot slot) {
    switch (slot) {
    case Slot::WindowInput: engine.AddSystem<WindowInput>(WindowInput::SizeSource{}, WindowInput::Hooks{}); break;
    case Slot::PointerInput: PointerInput::Get(); break;
    case Slot::KeyboardInput: KeyboardInput::Get(); break;
    case Slot::InputRecorder:
        engine.AddSystem<InputRecorder>(engine, std::filesystem::path(testing::TempDir()) / "systems-order.txt");
        break;
    case Slot::Physics: PhysicsWorld::Get(); break;
    case Slot::UiEvents: UiEventSystem::Get(); break;
    case Slot::Animation: AnimationSystem::Get(); break;
    case Slot::Tweens: TweenSystem::Get(); break;
    case Slot::Particles: ParticleSimulation::Get(); break;
    case Slot::EdgeMarkers: EdgeMarkerSystem::Get(); break;
    case Slot::Audio: AudioSystem::Install(engine, AudioSystem::Output::Loopback); break;
    case Slot::Renderer: engine.AddSystem<NullRenderer>(); break;
    case Slot::Count: break;
    }
}

// The slots the table runs at a step, in its order.
std::vector<Slot> TableOrder(FrameStep step) {
    std::vector<Slot> order;
    for (const SystemPlace& p : SystemTable)
        if (p.steps & StepBit(step)) order.push_back(p.slot);
    return order;
}

TEST(EngineSystemsTest, EachStepRunsItsSystemsInTableOrderWhateverOrderTheyAreMadeIn) {
    std::vector<Slot> tableOrder;
    for (const SystemPlace& p : SystemTable) tableOrder.push_back(p.slot);
    std::vector<Slot> reversed(tableOrder.rbegin(), tableOrder.rend());
    struct Case {
        const char* name;
        std::vector<Slot> made;
    };
    const Case cases[] = {
        {"table order", tableOrder},
        {"reversed", reversed},
        {"markers before tweens, particles before both",
         {Slot::Renderer, Slot::Audio, Slot::Particles, Slot::EdgeMarkers, Slot::Animation, Slot::Tweens, Slot::InputRecorder,
          Slot::UiEvents, Slot::PointerInput, Slot::KeyboardInput, Slot::Physics, Slot::WindowInput}},
        {"input last", {Slot::EdgeMarkers, Slot::Audio, Slot::Tweens, Slot::Physics, Slot::Renderer, Slot::Particles, Slot::UiEvents,
                        Slot::Animation, Slot::InputRecorder, Slot::KeyboardInput, Slot::PointerInput, Slot::WindowInput}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        for (Slot s : c.made) Make(engine, s);
        for (size_t k = 0; k < static_cast<size_t>(FrameStep::Count); ++k) {
            const auto step = static_cast<FrameStep>(k);
            EXPECT_EQ(engine.SystemOrder(step), TableOrder(step)) << "step " << k;
        }
    }
}

TEST(EngineSystemsTest, TheTableHasEveryStepAndTheOrderTheFrameNeeds) {
    auto before = [](Slot a, Slot b) { return RowOf(a) < RowOf(b); };
    EXPECT_TRUE(before(Slot::WindowInput, Slot::PointerInput)); // window events reach the pointer the same frame
    EXPECT_TRUE(before(Slot::PointerInput, Slot::InputRecorder)); // the recorder writes what was just applied
    EXPECT_TRUE(before(Slot::KeyboardInput, Slot::InputRecorder));
    EXPECT_TRUE(before(Slot::WindowInput, Slot::KeyboardInput)); // window keys reach the keyboard the same frame
    EXPECT_TRUE(before(Slot::Tweens, Slot::EdgeMarkers));         // markers follow tweened targets
    EXPECT_TRUE(before(Slot::Particles, Slot::Renderer));
    for (size_t k = 0; k < static_cast<size_t>(FrameStep::Count); ++k)
        EXPECT_FALSE(TableOrder(static_cast<FrameStep>(k)).empty()) << "no system runs at step " << k;
}

// Systems are made on first use, often from inside another system's hook (a click starts a
// tween). The one made joins the pass at its place; none runs twice or is skipped.
class Spy final : public EngineSystem {
public:
    void AfterUpdates(float, float) override {
        ++runs;
        if (onRun) onRun();
    }
    int runs = 0;
    std::function<void()> onRun;
};

} // namespace

SB_SYSTEM_SLOT(Spy, Tweens);

namespace {

TEST(EngineSystemsTest, ASystemMadeInsideAnotherOnesHookRunsAtItsPlaceInTheSamePass) {
    Engine engine;
    Spy& first = engine.AddSystem<Spy>();
    Spy* later = nullptr;
    first.onRun = [&] {
        if (!later) {
            ParticleSimulation::Get();    // after the spy: runs in this pass
            later = &engine.AddSystem<Spy>(); // same row, added later: after the first
        }
    };
    engine.Step();
    EXPECT_EQ(first.runs, 1);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->runs, 1);
    EXPECT_EQ(engine.SystemOrder(FrameStep::AfterUpdates),
              (std::vector<Slot>{Slot::Tweens, Slot::Tweens, Slot::Particles}));
    engine.Step();
    EXPECT_EQ(first.runs, 2);
    EXPECT_EQ(later->runs, 2);
}

} // namespace
} // namespace sb
