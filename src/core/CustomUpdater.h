#pragma once
#include "core/ICustomUpdate.h"
#include "core/SingletonComponent.h"
#include "platform/Routine.h"
#include "platform/Subscription.h"

#include <vector>

namespace sb {

// The game's central update loop. Objects register in the scaled list (they receive the game's
// frame time, 0 while time is stopped) or in the unscaled list (they receive the real time since
// the previous unscaled pass, so aiming and time-scale easing keep full speed in slow motion).
//
// Both passes walk the live list by index and re-read its length after every call: an object
// registered during a pass is reached in the same pass, and when an entry at or before the
// current position is removed the one that slides into its place waits for the next pass.
// The lists hold plain pointers without owning them; a listener keeps the handle Listen returns,
// which takes it off its list when reset or destroyed.
class CustomUpdater : public SingletonComponent<CustomUpdater>, public SubscriptionSource {
public:
    CustomUpdater();

    Subscription Listen(ICustomUpdate& obj);
    Subscription ListenUnscaled(ICustomUpdate& obj);

    void Register(ICustomUpdate& obj);
    void Unregister(ICustomUpdate& obj);
    void RegisterUnscaled(ICustomUpdate& obj);
    void UnregisterUnscaled(ICustomUpdate& obj);

    size_t ScaledCount() const { return customUpdateObjects.size(); }
    size_t UnscaledCount() const { return customUnscaledUpdateObjects.size(); }

protected:
    void OnActivate() override;
    void OnDeactivate() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    Routine UnscaledLoop();
    static void EndEntry(SubscriptionSource& source, uint64_t obj, void* list);

    std::vector<ICustomUpdate*> customUnscaledUpdateObjects;
    std::vector<ICustomUpdate*> customUpdateObjects;
    RoutineHandle unscaledRoutine;
    double lastUpdateTime = 0;
};

} // namespace sb
