#pragma once
#include "platform/Clock.h"
#include "platform/EngineSystems.h"
#include "platform/Entity.h"
#include "platform/Project.h"
#include "platform/Ref.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/SceneManager.h"
#include "platform/Time.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sb {

class Assets;

// The running game world: scenes, the frame loop, per-frame hook lists, routines, deferred
// destruction and the systems. One engine exists at a time; game code reaches it through
// Engine::Current() or the small static facades (Time, Assets, ...). Each engine is one "run"
// of the application: singletons and once-per-run flags reset when a new engine starts.
class Engine {
public:
    struct Options {
        std::filesystem::path assetsRoot; // empty: no project file, built-in defaults
        Clock* clock = nullptr;           // null: an internal TestClock (headless, repeatable)
    };

    Engine();
    explicit Engine(Options options);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static Engine* CurrentOrNull();
    // Counts engines ever created; used to scope singletons and once-per-run state to one run.
    static uint64_t RunId();

    // One frame of the loop, in the documented order.
    void Frame();
    // Test helper: advance the internal test clock by dt, then run a frame.
    void Step(double dt = 1.0 / 60.0);

    // Holds the world still for the next `frames` frames (a hit-stop). A held frame reads the
    // clock and draws, and nothing else: no input step, hooks, physics, routines, systems, loads
    // or destruction, and its real time is not the world's (real and game time, the frame count
    // and every timer stand still). The run after a hold is therefore the run without it, shifted
    // by the held frames. A hold asked for during one lasts as long as the longer of the two.
    // Only where the run allows holds: a run a person watches, never one that replays a
    // recording or must keep its frame numbers (headless runs, tests that do not ask for them).
    void Hold(int frames);
    void SetHoldsAllowed(bool allowed) { holdsAllowed_ = allowed; }
    bool HoldsAllowed() const { return holdsAllowed_; }
    // Frames still to be held; the next Frame() is a held one while this is above zero.
    int HeldFramesLeft() const { return heldFramesLeft_; }

    // Pauses the world from the next frame on, until Resume (the frame in progress finishes as
    // the world's). A paused frame runs the input step, the starts and OnUpdate of the components
    // that update while paused (Component::UpdatesWhilePaused: the UI), the UI input step, the
    // systems' WhilePaused (the sound: the UI's clicks and the ducked music play on), the
    // picture, and the scene loads and destruction that the UI asked for; and nothing of the
    // world: no physics step, hook, routine, timer, tween, animation, particle or world sound advances,
    // game and real time and the frame count stand still (the clock's time since the last frame
    // is taken out of the world's real time), and the time scale is left as it is. The world's
    // frames after a pause are therefore those it would have had without it. Asking twice is
    // asking once; Resume likewise takes effect from the next frame. A held frame stays a held
    // one while paused.
    void Pause() { pauseAsked_ = true; }
    void Resume() { pauseAsked_ = false; }
    // Whether the next frame is a paused one (Time::Paused() tells of the frame in progress).
    bool Paused() const { return pauseAsked_; }

    TimeState& TimeData() { return time_; }
    const Project& GetProject() const { return project_; }
    Project& GetProject() { return project_; }
    Assets& GetAssets() { return *assets_; }
    SceneManager& Scenes() { return *scenes_; }

    // Creates an active entity in the active scene (or in `scene`).
    Entity& CreateEntity(std::string name, Scene* scene = nullptr);
    void Destroy(Entity& entity);
    void Destroy(Component& component);
    // Moves the entity's root to the persistent scene that outlives every load and unload.
    void KeepAcrossLoads(Entity& entity);
    Scene& PersistentScene() { return *persistent_; }

    // The first active entity with this exact name, in loaded scenes then the persistent one.
    Entity* FindEntity(std::string_view name) const;
    Entity* FindWithTag(std::string_view tag) const;

    // Adds a system at the place its row in SystemTable gives it, whenever it is added.
    template <class T, class... A>
    T& AddSystem(A&&... args) {
        constexpr SystemSlot slot = SystemSlotOf<T>::value;
        static_assert(RowOf(slot) >= 0, "every system slot has a row in SystemTable");
        static_assert((OverriddenSteps<T>() & ~SystemTable[RowOf(slot)].steps) == 0,
                      "the system overrides a hook of a step its row in SystemTable does not list");
        auto sys = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *sys;
        PlaceSystem(std::move(sys), slot);
        return ref;
    }
    // The slots of the systems that run at a step, in the order they run.
    std::vector<SystemSlot> SystemOrder(FrameStep step) const;

    // Brings an entity's activation in line with its flags, parents and scene (running the hooks
    // that the change calls for). The loaders call it once a built tree is in place.
    void RefreshActivation(Entity& e) { PropagateActive(e); }

    bool ShuttingDown() const { return shuttingDown_; }
    // Problems met while loading scenes in the background; the app stops on the first one.
    const std::vector<std::string>& LoadErrors() const { return loadErrors_; }
    void ReportLoadError(std::string message);
    // Where in the frame the loop is, so end-of-frame waits pick the right frame.
    bool PastRender() const { return pastRender_; }

    // Bookkeeping numbers, for tests that check nothing leaks.
    size_t LiveComponentsInLists() const;
    size_t RunningRoutines() const;

private:
    friend class Entity;
    friend class Component;
    friend class Transform;
    friend class SceneManager;
    friend class Assets;

    // Activation.
    void PropagateActive(Entity& e);
    void ActivateEntity(Entity& e);
    void DeactivateEntity(Entity& e);
    void ActivateComponent(Component& c);
    void DeactivateComponent(Component& c);
    void CreateIfNeeded(Component& c);
    void OnComponentAdded(Component& c);

    // Per-frame hook lists.
    enum HookList { UpdateList = 0, PhysicsList = 1, LateList = 2 };
    void AddToLists(Component& c);
    void RemoveFromLists(Component& c);
    void RunList(HookList which, bool pausedOnly = false);
    void CompactList(HookList which);
    void FlushStarts(bool pausedOnly = false);
    void PausedFrame();

    // Destruction.
    void ProcessDestroyQueue();
    void DestroyNow(Entity& e);
    void DestroyNow(Component& c);
    void RunDestroyHooks(Entity& e);
    void MarkDying(Entity& e);
    std::unique_ptr<Entity> Detach(Entity& e);

    // Routines.
    struct RoutineRecord {
        uint32_t id;
        Ref<Component> owner;
        Routine::Handle handle;
        bool running = false;
        bool dead = false;
    };
    RoutineHandle StartRoutine(Component& owner, Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopRoutinesOf(const Component& owner);
    void ResumeRoutines(bool endOfFrame);
    bool ResumeOne(size_t index);
    void KillRoutine(RoutineRecord& r);

    void PhysicsLoop();

    // Systems.
    struct PlacedSystem {
        EngineSystem* system;
        SystemSlot slot;
        uint8_t rank; // its row in SystemTable
    };
    void PlaceSystem(std::unique_ptr<EngineSystem> system, SystemSlot slot);
    template <class F>
    void RunSystems(FrameStep step, F&& hook);
    void SetSceneRecursive(Entity& e, Scene* scene);

    Options options_;
    std::unique_ptr<TestClock> ownClock_;
    Clock* clock_;
    double lastClock_ = 0;
    TimeState time_;
    Project project_;
    std::unique_ptr<Assets> assets_;
    std::unique_ptr<SceneManager> scenes_;
    std::unique_ptr<Scene> persistent_;

    std::vector<Component*> lists_[3];
    bool listDirty_[3] = {false, false, false};
    std::vector<Component*> startQueue_;
    std::vector<Ref<Object>> destroyQueue_;
    std::vector<std::string> loadErrors_;
    int resumeDepth_ = 0;
    double startClock_ = 0;
    std::vector<RoutineRecord> routines_;
    uint32_t nextRoutineId_ = 0;
    std::vector<std::unique_ptr<EngineSystem>> systems_; // owned, in the order they were added
    std::vector<PlacedSystem> steps_[static_cast<size_t>(FrameStep::Count)];
    uint32_t systemsAdded_ = 0;
    bool shuttingDown_ = false;
    bool pastRender_ = false;
    bool holdsAllowed_ = false;
    int heldFramesLeft_ = 0;
    bool pauseAsked_ = false;
    double pausedStep_ = 0; // Step()'s time for a paused frame, which leaves the test clock alone
};

// Free helpers in the engine's terms, for game code.
inline void Destroy(Entity& e) { Engine::Current().Destroy(e); }
inline void Destroy(Component& c) { Engine::Current().Destroy(c); }
inline void KeepAcrossLoads(Entity& e) { Engine::Current().KeepAcrossLoads(e); }

} // namespace sb
