#include "core/CustomUpdater.h"

#include "platform/Time.h"

#include <algorithm>
#include <cstdint>

namespace sb {

SB_REGISTER_COMPONENT(CustomUpdater);

namespace {
void RemoveFirst(std::vector<ICustomUpdate*>& list, ICustomUpdate* obj) {
    auto it = std::find(list.begin(), list.end(), obj);
    if (it != list.end()) list.erase(it);
}

void Walk(const std::vector<ICustomUpdate*>& list, float deltaTime) {
    for (size_t i = 0; i < list.size(); ++i) list[i]->CustomUpdate(deltaTime);
}
} // namespace

CustomUpdater::CustomUpdater() : SubscriptionSource(&EndEntry) {
    // Room for a level's worth of objects, so registering in play does not touch the heap.
    customUnscaledUpdateObjects.reserve(64);
    customUpdateObjects.reserve(64);
}

void CustomUpdater::Register(ICustomUpdate& obj) { customUpdateObjects.push_back(&obj); }
void CustomUpdater::Unregister(ICustomUpdate& obj) { RemoveFirst(customUpdateObjects, &obj); }
void CustomUpdater::RegisterUnscaled(ICustomUpdate& obj) { customUnscaledUpdateObjects.push_back(&obj); }
void CustomUpdater::UnregisterUnscaled(ICustomUpdate& obj) { RemoveFirst(customUnscaledUpdateObjects, &obj); }

Subscription CustomUpdater::Listen(ICustomUpdate& obj) {
    Register(obj);
    return Subscription(*this, reinterpret_cast<uintptr_t>(&obj), &customUpdateObjects);
}

Subscription CustomUpdater::ListenUnscaled(ICustomUpdate& obj) {
    RegisterUnscaled(obj);
    return Subscription(*this, reinterpret_cast<uintptr_t>(&obj), &customUnscaledUpdateObjects);
}

void CustomUpdater::EndEntry(SubscriptionSource&, uint64_t obj, void* list) {
    auto* entry = reinterpret_cast<ICustomUpdate*>(static_cast<uintptr_t>(obj));
    RemoveFirst(*static_cast<std::vector<ICustomUpdate*>*>(list), entry);
}

// The unscaled pass is meant to start with the component's creation. The engine refuses to start
// routines before a component's first activation (StartRoutine in OnCreate hands back an empty
// handle), and it stops them on deactivation, so the pass starts here: the first activation
// directly follows creation, and a later re-activation restarts the pass.
void CustomUpdater::OnActivate() { unscaledRoutine = StartRoutine(UnscaledLoop()); }

// The engine has already stopped the routine; forget its handle.
void CustomUpdater::OnDeactivate() { unscaledRoutine = {}; }

void CustomUpdater::OnUpdate() {
    Walk(customUpdateObjects, Time::FrameTime());
}

Routine CustomUpdater::UnscaledLoop() {
    lastUpdateTime = Time::RealTimeSinceStartup();
    co_await NextFrame{};
    for (;;) {
        auto& list = customUnscaledUpdateObjects;
        // Each object gets the real time since the previous pass ended, read when its own call is
        // made; not clamped, not smoothed.
        for (size_t i = 0; i < list.size(); ++i) {
            const double now = Time::RealTimeSinceStartup();
            list[i]->CustomUpdate(static_cast<float>(now - lastUpdateTime));
        }
        lastUpdateTime = Time::RealTimeSinceStartup();
        co_await NextFrame{};
    }
}

void CustomUpdater::OnDestroy() {
    if (unscaledRoutine) StopRoutine(unscaledRoutine);
    unscaledRoutine = {};
}

} // namespace sb
