#pragma once
#include "platform/Object.h"
#include "platform/Ref.h"
#include "platform/Routine.h"
#include "platform/Subscription.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace sb {

class Entity;
class Transform;
class Fields;
class Collider;
struct Collision;

// Base of all behaviour. The engine calls the hooks below at fixed moments of an entity's life
// and of every frame (see docs/architecture.md for the order). Per-frame hooks reach a component
// only while it is enabled and its entity is active in hierarchy.
class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    Entity& GetEntity() const { return *entity_; }
    Transform& GetTransform() const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;

    // The name this component's type is registered under; data files use it as "type".
    virtual std::string_view TypeName() const;
    // Declares the authored fields once; drives loading, cloning and the inspector.
    virtual void Reflect(Fields&) {}

    template <class T> T* GetComponent() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;

    // Runs the routine until its first wait, then resumes it at the moments it waits for. It is
    // stopped when this component is disabled or destroyed.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // Contact enters, called by the physics world after its step; what a handler may do inside
    // (create, destroy, move, deactivate, cast rays) is set out in PhysicsWorld.h.
    virtual void OnCollision(const Collision&) {}
    virtual void OnTrigger(Collider&) {}

    // True for the UI that keeps running while the game is paused (Engine::Pause): its OnStart
    // and OnUpdate are called in paused frames too, and it reads Time::UiFrameTime(). Everything
    // else (the world) gets no hook at all while paused. Asked at every paused frame.
    virtual bool UpdatesWhilePaused() const { return false; }

protected:
    // Contract of the lifecycle and per-frame hooks. Inside any of them the callee may:
    // - create entities and components: they are created and activated at once (OnCreate and
    //   OnActivate run inside the call), get OnStart at the next frame's start step and their
    //   per-frame hooks from then on; a hook pass in progress never reaches them;
    // - destroy anything, itself included: destruction waits for the end of the frame, so what is
    //   destroyed keeps working (and keeps getting this frame's hooks) until then; asking twice is
    //   the same as once, and OnDestroy runs exactly once;
    // - activate, deactivate, enable or disable anything, itself included: it takes effect at once
    //   (OnActivate / OnDeactivate run inside the call); a component switched off gets no further
    //   hook this frame, and a pass skips or repeats no one else because of it. Limit: a started
    //   component switched on during a per-frame pass joins that pass at its end, so one switched
    //   off and on again after its own turn gets that hook a second time in the frame;
    // - start and stop routines (StartRoutine runs the routine to its first wait inside the call)
    //   and tweens (they tick from frame step 9 of this frame or, started during it, the next);
    // - subscribe and raise events; what OnActivate adds to `subscriptions` ends after OnDeactivate.
    //   `subscriptions` is for OnActivate: what OnCreate (or OnStart) adds there is heard until the
    //   first deactivation and never again, and a component that switches itself off inside
    //   OnCreate is never activated, so nothing ends what its OnCreate subscribed there.
    // Limits: StartRoutine is refused (an empty handle, the routine never runs) in OnDeactivate,
    // OnDestroy and on an inactive or disabled component. OnDeactivate and OnDestroy run while an
    // entity is being switched off or torn down: they may end and release what they hold, but
    // OnDeactivate may not switch its own entity back on (the switch-off in progress would be
    // undone half-way); in OnDestroy that has no effect. OnEdited runs on templates
    // outside play and may only adjust its own fields. A hook may not step the engine.
    virtual void OnCreate() {}
    virtual void OnActivate() {}
    virtual void OnDeactivate() {}
    virtual void OnStart() {}
    // The base versions of the three per-frame hooks take the component off that hook's list the
    // first time they run, so components that do not override a hook cost nothing per frame.
    virtual void OnUpdate();
    virtual void OnPhysicsStep();
    virtual void OnLateUpdate();
    virtual void OnDestroy() {}
    // Called by the asset tools after a template's authored fields are loaded from its file, the
    // engine's counterpart of an edit made in an editor. Never called for instances.
    virtual void OnEdited() {}
    // Called once on every component of a tree as it is built (an Instantiate, a scene load),
    // after its fields are set and before any other hook, active or not: takes ahead the memory
    // the component will need when it is first switched on or played (pools, listener lists), so
    // that happens without touching the heap in the middle of play. It changes nothing a player
    // or another component could see, and may look at its own entity's tree, never run it.
    virtual void Prewarm() {}

    // What this component listens to while active: the engine ends them all right after
    // OnDeactivate, so what OnActivate subscribes here is never heard while inactive, and no
    // component writes its own unsubscribe code.
    Subscriptions subscriptions;

private:
    friend class Entity;
    friend class Engine;
    friend class Assets;
    friend class FileLoader;
    friend void PrewarmTree(Entity& root);

    Entity* entity_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;    // OnCreate ran
    bool activated_ = false;  // OnActivate ran and OnDeactivate has not since
    bool started_ = false;    // OnStart ran
    bool destroyed_ = false;  // OnDestroy ran or is pending
    uint8_t hookMask_ = 0xFF; // which per-frame hooks this type turned out to override
    int32_t listIndex_[3] = {-1, -1, -1};
    int32_t startIndex_ = -1;
};

} // namespace sb
