#include "platform/Engine.h"

#include "platform/Assets.h"
#include "platform/Log.h"
#include "platform/SceneManager.h"

#include <algorithm>
#include <stdexcept>

namespace sb {

namespace {
Engine* gCurrent = nullptr;
uint64_t gRunId = 0;
constexpr uint8_t HookBit(int list) { return static_cast<uint8_t>(1u << list); }

Project LoadProject(const std::filesystem::path& root) {
    if (root.empty()) return Project();
    return Project::Load(root / "project.json");
}
} // namespace

Engine::Engine() : Engine(Options{}) {}

Engine::Engine(Options options) : options_(std::move(options)), project_(LoadProject(options_.assetsRoot)) {
    if (gCurrent) throw std::logic_error("only one engine may run at a time");
    gCurrent = this;
    ++gRunId;
    // A run's objects get the slots a fresh program would give them, so a second engine in the
    // same process (tests, fuzzing) delivers its contacts in the same order as the first.
    ObjectSlots::RestartHandOutOrder();
    if (options_.clock) {
        clock_ = options_.clock;
    } else {
        ownClock_ = std::make_unique<TestClock>();
        clock_ = ownClock_.get();
    }
    startClock_ = lastClock_ = clock_->Now();
    time_.physicsStep = project_.physicsStep;
    time_.maxFrameTime = project_.maxFrameTime;
    assets_ = std::make_unique<Assets>(*this, options_.assetsRoot);
    scenes_ = std::make_unique<SceneManager>(*this);
    persistent_ = std::make_unique<Scene>("KeepAcrossLoads", -1, true);
    persistent_->loaded_ = true;
    for (auto& list : lists_) list.reserve(1024);
    startQueue_.reserve(256);
    routines_.reserve(64);
    destroyQueue_.reserve(64);
    for (auto& list : steps_) list.reserve(std::size(SystemTable));
}

// Teardown runs every OnDeactivate and OnDestroy, so components unsubscribe from buses and
// static events exactly as when a scene unloads. Loaded scenes go first (newest first), then the
// persistent scene that holds the managers they may still call on the way out.
Engine::~Engine() {
    shuttingDown_ = true;
    scenes_->UnloadAllForShutdown();
    while (persistent_->RootCount() > 0) {
        Entity& root = persistent_->Root(persistent_->RootCount() - 1);
        DestroyNow(root);
        if (persistent_->RootCount() > 0 && &persistent_->Root(persistent_->RootCount() - 1) == &root)
            persistent_->roots_.pop_back();
    }
    for (auto& r : routines_) KillRoutine(r);
    routines_.clear();
    persistent_.reset();
    scenes_.reset();
    assets_.reset();
    systems_.clear();
    gCurrent = nullptr;
}

Engine& Engine::Current() {
    if (!gCurrent) throw std::logic_error("no engine is running");
    return *gCurrent;
}
Engine* Engine::CurrentOrNull() { return gCurrent; }
uint64_t Engine::RunId() { return gRunId; }

void Engine::ReportLoadError(std::string message) {
    Log::Error(message);
    loadErrors_.push_back(std::move(message));
}

// ---------------------------------------------------------------------------------------------
// The frame

// A system added during another's hook (most are created on first use) joins the pass at its
// place in the table: the pass goes on after the system that just ran, wherever that moved to.
template <class F>
void Engine::RunSystems(FrameStep step, F&& hook) {
    const std::vector<PlacedSystem>& list = steps_[static_cast<size_t>(step)];
    for (size_t i = 0; i < list.size(); ++i) {
        EngineSystem* system = list[i].system;
        const uint32_t added = systemsAdded_;
        hook(*system);
        if (added != systemsAdded_) {
            while (list[i].system != system) ++i; // systems are only ever inserted, never removed
        }
    }
}

void Engine::Step(double dt) {
    // The test clock is the world's frame clock: a paused frame is no frame of the world's, so
    // it does not move, and a run paused and resumed reads the very clock values (bits and all)
    // of one never paused. The pause screen still moves by the step.
    if (ownClock_) {
        if (pauseAsked_ && heldFramesLeft_ == 0) pausedStep_ = dt;
        else ownClock_->Advance(dt);
    }
    Frame();
}

void Engine::Hold(int frames) {
    if (holdsAllowed_ && frames > heldFramesLeft_) heldFramesLeft_ = frames;
}

void Engine::Frame() {
    if (heldFramesLeft_ > 0) {
        // A held frame: the clock's time since the last frame is taken out of the world's real
        // time, so the next frame sees one frame's worth, and only the picture is drawn again.
        --heldFramesLeft_;
        const double heldNow = clock_->Now();
        startClock_ += std::max(0.0, heldNow - lastClock_);
        lastClock_ = heldNow;
        pastRender_ = false;
        RunSystems(FrameStep::Render, [](EngineSystem& s) { s.Render(); });
        pastRender_ = true;
        return;
    }
    if (pauseAsked_) {
        PausedFrame();
        return;
    }
    // 1. Time.
    const double now = clock_->Now();
    const float real = static_cast<float>(std::max(0.0, now - lastClock_));
    lastClock_ = now;
    time_.realFrameTime = real;
    time_.realTime = now - startClock_;
    time_.frameTime = std::min(real * time_.timeScale, time_.maxFrameTime);
    time_.gameTime += time_.frameTime;
    time_.physicsAccumulator += time_.frameTime;
    ++time_.frameCount;
    ++time_.framesRun;
    time_.uiFrameTime = real;
    time_.paused = false;
    pastRender_ = false;

    // 2. Platform input.
    RunSystems(FrameStep::PollInput, [](EngineSystem& s) { s.PollInput(); });
    // 3. Starts of everything enabled since the last frame.
    FlushStarts();
    // 4. Physics.
    PhysicsLoop();
    // 5. UI input.
    RunSystems(FrameStep::UiInput, [](EngineSystem& s) { s.UiInput(); });
    // 6. Updates.
    RunList(UpdateList);
    // 7. Routines waiting for the next frame, for time or for a condition.
    ResumeRoutines(false);
    // 8. Animation.
    RunSystems(FrameStep::Animate, [this](EngineSystem& s) { s.Animate(time_.frameTime); });
    // 9. Late updates, tweens, particles.
    RunList(LateList);
    RunSystems(FrameStep::AfterUpdates, [this](EngineSystem& s) { s.AfterUpdates(time_.frameTime, time_.realFrameTime); });
    // 10. Render.
    RunSystems(FrameStep::Render, [](EngineSystem& s) { s.Render(); });
    pastRender_ = true;
    // 11. End of frame.
    ResumeRoutines(true);
    // 12. Scene loads and unloads, then deferred destruction.
    scenes_->Progress();
    ProcessDestroyQueue();
}

void Engine::PausedFrame() {
    // The clock's time since the last frame is the UI's alone: the world's real time stands still.
    const double now = clock_->Now();
    const double passed = std::max(0.0, now - lastClock_);
    startClock_ += passed;
    lastClock_ = now;
    time_.uiFrameTime = static_cast<float>(passed + pausedStep_);
    pausedStep_ = 0;
    time_.frameTime = 0;
    time_.realFrameTime = 0;
    time_.paused = true;
    ++time_.framesRun;
    pastRender_ = false;

    RunSystems(FrameStep::PollInput, [](EngineSystem& s) { s.PollInput(); });
    FlushStarts(true);
    RunSystems(FrameStep::UiInput, [](EngineSystem& s) { s.UiInput(); });
    RunList(UpdateList, true);
    const float ui = time_.uiFrameTime;
    RunSystems(FrameStep::WhilePaused, [ui](EngineSystem& s) { s.WhilePaused(ui); });
    RunSystems(FrameStep::Render, [](EngineSystem& s) { s.Render(); });
    pastRender_ = true;
    // What the pause screen asked for (a restart, the main menu) unloads and goes at the end of
    // this frame, as it would in any other.
    scenes_->Progress();
    ProcessDestroyQueue();
}

void Engine::PhysicsLoop() {
    // The tolerance keeps rounding in the accumulator from dropping a step that is due exactly.
    constexpr double tolerance = 1e-9;
    while (time_.physicsStep > 0 && time_.physicsAccumulator + tolerance >= time_.physicsStep) {
        const float step = time_.physicsStep;
        time_.physicsAccumulator -= step;
        time_.inPhysicsStep = true;
        RunList(PhysicsList);
        RunSystems(FrameStep::PhysicsStep, [step](EngineSystem& s) { s.PhysicsStep(step); });
        time_.inPhysicsStep = false;
    }
}

// ---------------------------------------------------------------------------------------------
// Per-frame lists. Entries removed during a pass become null and are squeezed out afterwards,
// so a pass never skips or repeats an entry because another one went away.

void Engine::AddToLists(Component& c) {
    for (int k = 0; k < 3; ++k) {
        if ((c.hookMask_ & HookBit(k)) && c.listIndex_[k] < 0) {
            c.listIndex_[k] = static_cast<int32_t>(lists_[k].size());
            lists_[k].push_back(&c);
        }
    }
}

void Engine::RemoveFromLists(Component& c) {
    for (int k = 0; k < 3; ++k) {
        if (c.listIndex_[k] >= 0) {
            lists_[k][static_cast<size_t>(c.listIndex_[k])] = nullptr;
            c.listIndex_[k] = -1;
            listDirty_[k] = true;
        }
    }
}

void Engine::RunList(HookList which, bool pausedOnly) {
    auto& list = lists_[which];
    const uint8_t bit = HookBit(which);
    for (size_t i = 0; i < list.size(); ++i) {
        Component* c = list[i];
        if (!c || (pausedOnly && !c->UpdatesWhilePaused())) continue;
        switch (which) {
        case UpdateList: c->OnUpdate(); break;
        case PhysicsList: c->OnPhysicsStep(); break;
        case LateList: c->OnLateUpdate(); break;
        }
        // The base hook clears the bit: this type does not use the hook, so stop calling it.
        if (!(c->hookMask_ & bit) && c->listIndex_[which] >= 0) {
            list[static_cast<size_t>(c->listIndex_[which])] = nullptr;
            c->listIndex_[which] = -1;
            listDirty_[which] = true;
        }
    }
    if (listDirty_[which]) CompactList(which);
}

void Engine::CompactList(HookList which) {
    auto& list = lists_[which];
    size_t out = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i]) continue;
        list[i]->listIndex_[which] = static_cast<int32_t>(out);
        list[out++] = list[i];
    }
    list.resize(out);
    listDirty_[which] = false;
}

void Engine::FlushStarts(bool pausedOnly) {
    bool kept = false;
    for (size_t i = 0; i < startQueue_.size(); ++i) {
        Component* c = startQueue_[i];
        if (!c) continue;
        // While paused only the UI starts; the world's starts wait for its next frame, in order.
        if (pausedOnly && !c->UpdatesWhilePaused()) {
            kept = true;
            continue;
        }
        startQueue_[i] = nullptr;
        c->startIndex_ = -1;
        c->started_ = true;
        c->OnStart();
        if (c->activated_) AddToLists(*c);
    }
    if (!kept) {
        startQueue_.clear();
        return;
    }
    size_t out = 0;
    for (size_t i = 0; i < startQueue_.size(); ++i) {
        Component* c = startQueue_[i];
        if (!c) continue;
        c->startIndex_ = static_cast<int32_t>(out);
        startQueue_[out++] = c;
    }
    startQueue_.resize(out);
}

size_t Engine::LiveComponentsInLists() const {
    size_t n = 0;
    for (auto& list : lists_)
        for (auto* c : list) n += c != nullptr;
    return n;
}

// ---------------------------------------------------------------------------------------------
// Activation

void Engine::PropagateActive(Entity& e) {
    const bool parentActive = e.parent_ ? e.parent_->activeInHierarchy_ : true;
    const bool live = e.scene_ && e.scene_->live_ && !e.dying_;
    const bool now = live && parentActive && e.activeSelf_;
    if (now == e.activeInHierarchy_) return;
    if (now) ActivateEntity(e);
    else DeactivateEntity(e);
}

void Engine::ActivateEntity(Entity& e) {
    e.activeInHierarchy_ = true;
    for (size_t i = 0; i < e.components_.size(); ++i) {
        if (!e.activeInHierarchy_) return; // a hook switched this entity off again
        Component& c = *e.components_[i];
        if (c.destroyed_) continue;
        CreateIfNeeded(c);
        if (c.enabled_ && e.activeInHierarchy_) ActivateComponent(c);
    }
    for (size_t i = 0; i < e.children_.size(); ++i) {
        if (!e.activeInHierarchy_) return;
        PropagateActive(*e.children_[i]);
    }
}

void Engine::DeactivateEntity(Entity& e) {
    e.activeInHierarchy_ = false;
    for (size_t i = 0; i < e.children_.size(); ++i) {
        if (e.children_[i]->activeInHierarchy_) DeactivateEntity(*e.children_[i]);
    }
    for (size_t i = 0; i < e.components_.size(); ++i) DeactivateComponent(*e.components_[i]);
}

void Engine::CreateIfNeeded(Component& c) {
    if (c.created_) return;
    c.created_ = true;
    c.OnCreate();
}

void Engine::ActivateComponent(Component& c) {
    if (c.activated_ || c.destroyed_) return;
    CreateIfNeeded(c);
    if (!c.enabled_ || !c.entity_->activeInHierarchy_) return; // OnCreate changed its mind
    c.activated_ = true;
    c.OnActivate();
    if (!c.activated_) return;
    if (c.started_) {
        AddToLists(c);
    } else if (c.startIndex_ < 0) {
        c.startIndex_ = static_cast<int32_t>(startQueue_.size());
        startQueue_.push_back(&c);
    }
}

void Engine::DeactivateComponent(Component& c) {
    if (!c.activated_) return;
    c.activated_ = false;
    RemoveFromLists(c);
    if (c.startIndex_ >= 0) {
        startQueue_[static_cast<size_t>(c.startIndex_)] = nullptr;
        c.startIndex_ = -1;
    }
    StopRoutinesOf(c);
    c.OnDeactivate();
    c.subscriptions.Clear();
}

void Engine::OnComponentAdded(Component& c) {
    if (!c.entity_->activeInHierarchy_) return;
    CreateIfNeeded(c);
    if (c.enabled_) ActivateComponent(c);
}

void Engine::SetSceneRecursive(Entity& e, Scene* scene) {
    e.scene_ = scene;
    for (auto& child : e.children_) SetSceneRecursive(*child, scene);
}

// ---------------------------------------------------------------------------------------------
// Entities

Entity& Engine::CreateEntity(std::string name, Scene* scene) {
    Scene* target = scene ? scene : scenes_->ActiveScene();
    if (!target) target = &scenes_->CreateScene("Untitled");
    Entity& e = target->AdoptRoot(std::make_unique<Entity>(std::move(name)));
    SetSceneRecursive(e, target);
    PropagateActive(e);
    return e;
}

void Engine::KeepAcrossLoads(Entity& entity) {
    Entity* root = &entity;
    while (root->parent_) root = root->parent_;
    if (!root->scene_ || root->scene_ == persistent_.get() || !root->scene_->live_) return;
    std::unique_ptr<Entity> owned = root->scene_->ReleaseRoot(*root);
    if (!owned) return;
    Entity& moved = persistent_->AdoptRoot(std::move(owned));
    SetSceneRecursive(moved, persistent_.get());
}

namespace {
Entity* FindIn(Entity& e, std::string_view name, bool byTag) {
    if (!e.ActiveInHierarchy()) return nullptr;
    if ((byTag ? e.Tag() : e.Name()) == name) return &e;
    for (size_t i = 0; i < e.ChildCount(); ++i)
        if (Entity* found = FindIn(e.Child(i), name, byTag)) return found;
    return nullptr;
}
Entity* FindInScene(const Scene& s, std::string_view name, bool byTag) {
    for (size_t i = 0; i < s.RootCount(); ++i)
        if (Entity* found = FindIn(s.Root(i), name, byTag)) return found;
    return nullptr;
}
} // namespace

Entity* Engine::FindEntity(std::string_view name) const {
    for (size_t i = 0; i < scenes_->SceneCount(); ++i)
        if (Entity* e = FindInScene(scenes_->GetSceneAt(i), name, false)) return e;
    return FindInScene(*persistent_, name, false);
}

Entity* Engine::FindWithTag(std::string_view tag) const {
    for (size_t i = 0; i < scenes_->SceneCount(); ++i)
        if (Entity* e = FindInScene(scenes_->GetSceneAt(i), tag, true)) return e;
    return FindInScene(*persistent_, tag, true);
}

// ---------------------------------------------------------------------------------------------
// Destruction: asked for at any time, carried out at the end of the frame.

void Engine::Destroy(Entity& entity) {
    if (entity.destroying_) return;
    entity.destroying_ = true;
    destroyQueue_.emplace_back(&entity);
}

void Engine::Destroy(Component& component) {
    if (&component == component.entity_->transform_) return; // a transform goes with its entity
    destroyQueue_.emplace_back(&component);
}

void Engine::ProcessDestroyQueue() {
    // Hooks run here may ask for more destruction; those requests are served in the same pass.
    for (size_t i = 0; i < destroyQueue_.size(); ++i) {
        Object* o = destroyQueue_[i].Get();
        if (!o) continue; // already gone with its parent
        if (auto* e = dynamic_cast<Entity*>(o)) DestroyNow(*e);
        else if (auto* c = dynamic_cast<Component*>(o)) DestroyNow(*c);
    }
    destroyQueue_.clear();
}

void Engine::MarkDying(Entity& e) {
    e.dying_ = true;
    e.destroying_ = true;
    for (auto& child : e.children_) MarkDying(*child);
}

void Engine::RunDestroyHooks(Entity& e) {
    for (size_t i = 0; i < e.children_.size(); ++i) RunDestroyHooks(*e.children_[i]);
    for (size_t i = 0; i < e.components_.size(); ++i) {
        Component& c = *e.components_[i];
        if (c.destroyed_) continue;
        c.destroyed_ = true;
        StopRoutinesOf(c);
        if (c.created_) c.OnDestroy();
    }
}

std::unique_ptr<Entity> Engine::Detach(Entity& e) {
    if (e.parent_) {
        auto& siblings = e.parent_->children_;
        auto it = std::find_if(siblings.begin(), siblings.end(), [&](auto& p) { return p.get() == &e; });
        if (it == siblings.end()) return nullptr;
        std::unique_ptr<Entity> owned = std::move(*it);
        siblings.erase(it);
        e.parent_ = nullptr;
        e.GetTransform().ParentChanged();
        return owned;
    }
    return e.scene_ ? e.scene_->ReleaseRoot(e) : nullptr;
}

void Engine::DestroyNow(Entity& e) {
    if (e.dying_) return;
    MarkDying(e);
    if (e.activeInHierarchy_) DeactivateEntity(e);
    RunDestroyHooks(e);
    std::unique_ptr<Entity> owned = Detach(e);
    owned.reset();
}

void Engine::DestroyNow(Component& c) {
    if (c.destroyed_) return;
    DeactivateComponent(c);
    c.destroyed_ = true;
    StopRoutinesOf(c);
    if (c.created_) c.OnDestroy();
    auto& list = c.entity_->components_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &c; });
    if (it != list.end()) list.erase(it);
}

// ---------------------------------------------------------------------------------------------
// Routines

RoutineHandle Engine::StartRoutine(Component& owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    // An inactive or disabled component cannot run routines; one being created (OnCreate of an
    // active, enabled component) already can.
    if (!owner.IsActiveAndEnabled() || owner.destroyed_) {
        h.destroy();
        return {};
    }
    const uint32_t id = ++nextRoutineId_;
    routines_.push_back(RoutineRecord{id, Ref<Component>(&owner), h});
    ++resumeDepth_;
    const bool alive = ResumeOne(routines_.size() - 1);
    --resumeDepth_;
    return alive ? RoutineHandle{id} : RoutineHandle{};
}

bool Engine::ResumeOne(size_t index) {
    Routine::Handle h = routines_[index].handle;
    routines_[index].running = true;
    try {
        h.resume();
    } catch (...) {
        routines_[index].running = false;
        KillRoutine(routines_[index]);
        throw;
    }
    // The vector may have grown while the routine ran; only the index is still good.
    RoutineRecord& r = routines_[index];
    r.running = false;
    if (r.dead || h.done()) {
        KillRoutine(r);
        return false;
    }
    return true;
}

void Engine::KillRoutine(RoutineRecord& r) {
    r.dead = true;
    if (r.handle && !r.running) {
        r.handle.destroy();
        r.handle = {};
    }
}

void Engine::StopRoutine(RoutineHandle handle) {
    if (!handle) return;
    for (auto& r : routines_) {
        if (r.id == handle.id) {
            KillRoutine(r);
            return;
        }
    }
}

void Engine::StopRoutinesOf(const Component& owner) {
    for (auto& r : routines_) {
        if (!r.dead && r.owner.Get() == &owner) KillRoutine(r);
    }
}

void Engine::ResumeRoutines(bool endOfFrame) {
    ++resumeDepth_;
    const size_t count = routines_.size(); // routines started during this pass wait for the next
    for (size_t i = 0; i < count; ++i) {
        RoutineRecord& r = routines_[i];
        if (r.dead || r.running || !r.handle) continue;
        auto& p = r.handle.promise();
        if (time_.frameCount < p.notBeforeFrame) continue;
        bool ready = false;
        switch (p.wait) {
        case RoutineWait::None: break;
        case RoutineWait::NextFrame: ready = !endOfFrame; break;
        case RoutineWait::EndOfFrame: ready = endOfFrame; break;
        case RoutineWait::Seconds: ready = !endOfFrame && time_.gameTime >= p.until; break;
        case RoutineWait::Until: ready = !endOfFrame && p.predicate && p.predicate(); break;
        }
        if (!ready) continue;
        p.wait = RoutineWait::None;
        p.predicate = nullptr;
        ResumeOne(i);
    }
    --resumeDepth_;
    if (resumeDepth_ == 0) {
        std::erase_if(routines_, [](const RoutineRecord& r) { return r.dead && !r.running; });
    }
}

size_t Engine::RunningRoutines() const {
    return static_cast<size_t>(std::count_if(routines_.begin(), routines_.end(), [](auto& r) { return !r.dead; }));
}

} // namespace sb
