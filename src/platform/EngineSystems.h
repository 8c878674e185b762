#pragma once
#include "platform/EngineSystem.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>

namespace sb {

// The frame steps at which systems run (numbers as in Engine::Frame).
enum class FrameStep : uint8_t {
    PollInput,    // 2
    PhysicsStep,  // 4, once per physics step
    UiInput,      // 5
    Animate,      // 8
    AfterUpdates, // 9, after the late updates
    WhilePaused,  // a paused frame's 9, after the UI's updates
    Render,       // 10
    Count
};

constexpr uint32_t StepBit(FrameStep s) { return 1u << static_cast<uint32_t>(s); }

// Every engine system there is. The values only name a row; the order is the table's.
enum class SystemSlot : uint8_t {
    WindowInput,
    PointerInput,
    KeyboardInput,
    InputRecorder,
    Physics,
    UiEvents,
    Animation,
    Tweens,
    Particles,
    EdgeMarkers,
    Audio,
    Renderer,
    Count
};

struct SystemPlace {
    SystemSlot slot;
    const char* name;
    uint32_t steps; // StepBit()s of the steps it runs at
};

// Where each system runs, in frame order: within a step, systems run in the order of these rows,
// whatever order they were created in (most are created on first use). Reasons for the order:
// the window's events reach the pointer and the keyboard in the frame they came in, and the
// recorder writes what they just applied; edge markers place themselves after the tweens that move their
// targets; audio hears the frame's plays and places last, so a sound started anywhere in the
// frame is mixed into that frame's samples (in a paused frame too: the UI's clicks and the music
// go on while the world's sounds wait); the renderer draws what everything before it left.
inline constexpr SystemPlace SystemTable[] = {
    {SystemSlot::WindowInput, "WindowInput", StepBit(FrameStep::PollInput)},
    {SystemSlot::PointerInput, "PointerInput", StepBit(FrameStep::PollInput)},
    {SystemSlot::KeyboardInput, "KeyboardInput", StepBit(FrameStep::PollInput)},
    {SystemSlot::InputRecorder, "InputRecorder", StepBit(FrameStep::PollInput)},
    {SystemSlot::Physics, "PhysicsWorld", StepBit(FrameStep::PhysicsStep)},
    {SystemSlot::UiEvents, "UiEventSystem", StepBit(FrameStep::UiInput)},
    {SystemSlot::Animation, "AnimationSystem", StepBit(FrameStep::Animate)},
    {SystemSlot::Tweens, "TweenSystem", StepBit(FrameStep::AfterUpdates)},
    {SystemSlot::Particles, "ParticleSimulation", StepBit(FrameStep::AfterUpdates)},
    {SystemSlot::EdgeMarkers, "EdgeMarkerSystem", StepBit(FrameStep::AfterUpdates)},
    {SystemSlot::Audio, "AudioSystem", StepBit(FrameStep::AfterUpdates) | StepBit(FrameStep::WhilePaused)},
    {SystemSlot::Renderer, "Renderer", StepBit(FrameStep::Render)},
};

// The slot's row in SystemTable, -1 when it has none.
constexpr int RowOf(SystemSlot slot) {
    for (size_t i = 0; i < std::size(SystemTable); ++i)
        if (SystemTable[i].slot == slot) return static_cast<int>(i);
    return -1;
}

// Each system type names its row here; a type with none cannot be added.
template <class T>
struct SystemSlotOf;

class WindowInput;
class PointerInput;
class KeyboardInput;
class PhysicsWorld;
class UiEventSystem;
class AnimationSystem;
class TweenSystem;
class ParticleSimulation;
class EdgeMarkerSystem;
class GlRenderer;
class NullRenderer;
// The app's InputRecorder names its row beside its class.

#define SB_SYSTEM_SLOT(T, S)                                                                     \
    template <>                                                                                  \
    struct SystemSlotOf<T> {                                                                     \
        static constexpr SystemSlot value = SystemSlot::S;                                       \
    }
SB_SYSTEM_SLOT(WindowInput, WindowInput);
SB_SYSTEM_SLOT(PointerInput, PointerInput);
SB_SYSTEM_SLOT(KeyboardInput, KeyboardInput);
SB_SYSTEM_SLOT(PhysicsWorld, Physics);
SB_SYSTEM_SLOT(UiEventSystem, UiEvents);
SB_SYSTEM_SLOT(AnimationSystem, Animation);
SB_SYSTEM_SLOT(TweenSystem, Tweens);
SB_SYSTEM_SLOT(ParticleSimulation, Particles);
SB_SYSTEM_SLOT(EdgeMarkerSystem, EdgeMarkers);
SB_SYSTEM_SLOT(GlRenderer, Renderer);
SB_SYSTEM_SLOT(NullRenderer, Renderer);

// The steps whose hooks T overrides: &T::Hook has T's own type only where T (or a base between
// it and EngineSystem) declares the hook.
template <class T>
constexpr uint32_t OverriddenSteps() {
    uint32_t m = 0;
    if constexpr (!std::is_same_v<decltype(&T::PollInput), void (EngineSystem::*)()>) m |= StepBit(FrameStep::PollInput);
    if constexpr (!std::is_same_v<decltype(&T::PhysicsStep), void (EngineSystem::*)(float)>)
        m |= StepBit(FrameStep::PhysicsStep);
    if constexpr (!std::is_same_v<decltype(&T::UiInput), void (EngineSystem::*)()>) m |= StepBit(FrameStep::UiInput);
    if constexpr (!std::is_same_v<decltype(&T::Animate), void (EngineSystem::*)(float)>) m |= StepBit(FrameStep::Animate);
    if constexpr (!std::is_same_v<decltype(&T::AfterUpdates), void (EngineSystem::*)(float, float)>)
        m |= StepBit(FrameStep::AfterUpdates);
    if constexpr (!std::is_same_v<decltype(&T::WhilePaused), void (EngineSystem::*)(float)>)
        m |= StepBit(FrameStep::WhilePaused);
    if constexpr (!std::is_same_v<decltype(&T::Render), void (EngineSystem::*)()>) m |= StepBit(FrameStep::Render);
    return m;
}

} // namespace sb
