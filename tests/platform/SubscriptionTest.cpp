/*
 * Subscribes listeners to typed events, the string-keyed bus and the updater's two lists, and
 * checks that calls arrive while a handle is held and stop once it ends. The fixture's tests run
 * the same steps over a table of channels, each row pairing a way to listen with a way to deliver,
 * so one listener type serves them all. The later tests use a local event to check handle
 * lifetime, ending inside a raise, a growing set and allocations. The typed channel, bus and
 * updater are reached through static accessors, so the counts rely on earlier rounds leaving them
 * empty.
 */
#include "platform/Subscription.h"

#include "core/AllocationCounting.h"
#include "core/CustomUpdater.h"
#include "core/EventsManager.h"
#include "platform/Engine.h"
#include "platform/Entity.h"
#include "platform/Event.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sb {
namespace {

// The event is a function static and outlives each test's engine, which is why the fixture clears
// it both before and after a test.
Event<int>& TypedChannel() {
    static Event<int> event;
    return event;
}

// One listener for every channel: counts whatever reaches it, and subscribes through whichever
// channel the case gives it, into the set the engine clears on deactivation.
struct ChannelListener : Component, IEventHandler, ICustomUpdate {
    void OnValue(int) { ++calls; }
    void OnEvent(std::string_view, std::span<const std::any>) override { ++calls; }
    void CustomUpdate(float) override { ++calls; }
    size_t Held() const { return subscriptions.Count(); }

    // Runs on each activation, so enabling again subscribes afresh after the set was cleared. The
    // check covers a listener activated before it was given a channel, where calling an empty
    // std::function would throw.
    void OnActivate() override {
        if (listen) subscriptions += listen(*this);
    }

    std::function<Subscription(ChannelListener&)> listen;
    int calls = 0;
};

struct Channel {
    std::string name;
    std::function<Subscription(ChannelListener&)> listen;
    std::function<void(Engine&)> deliver;
};

// Each deliver makes one call per live subscription, so a test can read the number of deliveries
// straight from the listener's count. The last two rows deliver by stepping the engine, so for
// them any extra Step while the listener is active counts as a call.
std::vector<Channel> Channels() {
    return {
        {"event member", [](ChannelListener& l) { return TypedChannel().Listen(&l, &ChannelListener::OnValue); },
         [](Engine&) { TypedChannel().Raise(1); }},
        {"event callable", [](ChannelListener& l) { return TypedChannel().Listen([&l](int v) { l.OnValue(v); }); },
         [](Engine&) { TypedChannel().Raise(1); }},
        {"bus", [](ChannelListener& l) { return EventsManager::Instance().Listen("k", l); },
         [](Engine&) { EventsManager::Instance().Send("k"); }},
        {"update list", [](ChannelListener& l) { return CustomUpdater::Instance()->Listen(l); },
         [](Engine& e) { e.Step(); }},
        {"unscaled update list", [](ChannelListener& l) { return CustomUpdater::Instance()->ListenUnscaled(l); },
         [](Engine& e) { e.Step(); }},
    };
}

class SubscriptionChannels : public ::testing::Test {
protected:
    void SetUp() override {
        TypedChannel().Clear();
        CustomUpdater::Instance();
        engine.Step(); // the updater's own start, so later steps only deliver
    }
    void TearDown() override { TypedChannel().Clear(); }

    // The entity is inactive while the component is added, so OnActivate first runs when the
    // channel is already set. Adding it to an active entity would activate it with nothing to
    // listen to.
    ChannelListener& MakeListener(const Channel& channel) {
        Entity& e = engine.CreateEntity("Listener");
        e.SetActive(false);
        auto& listener = e.AddComponent<ChannelListener>();
        listener.listen = channel.listen;
        e.SetActive(true);
        return listener;
    }

    Engine engine;
};

TEST_F(SubscriptionChannels, ADeactivatedListenerIsNeverCalledAgainAndHearsAgainOnReactivation) {
    for (const Channel& channel : Channels()) {
        SCOPED_TRACE(channel.name);
        ChannelListener& listener = MakeListener(channel);
        channel.deliver(engine);
        EXPECT_EQ(listener.calls, 1);

        listener.SetEnabled(false);
        // An empty set shows that deactivation ended the handle itself, rather than merely muting
        // the calls.
        EXPECT_EQ(listener.Held(), 0u);
        channel.deliver(engine);
        channel.deliver(engine);
        EXPECT_EQ(listener.calls, 1);

        listener.SetEnabled(true);
        channel.deliver(engine);
        EXPECT_EQ(listener.calls, 2);
        engine.Destroy(listener.GetEntity());
        engine.Step();
    }
}

TEST_F(SubscriptionChannels, ADestroyedListenerIsNeverCalledAgain) {
    for (const Channel& channel : Channels()) {
        SCOPED_TRACE(channel.name);
        ChannelListener& listener = MakeListener(channel);
        const int* calls = &listener.calls;
        channel.deliver(engine);
        EXPECT_EQ(*calls, 1);
        const size_t busEntries = EventsManager::Instance().HandlerCount("k");
        const size_t updates = CustomUpdater::Instance()->ScaledCount() + CustomUpdater::Instance()->UnscaledCount();
        const size_t typed = TypedChannel().Count();
        // The sum is taken over all the channels, so the check needs no knowledge of which one the
        // row uses: that one holds 1 and the others 0.
        EXPECT_EQ(busEntries + updates + typed, 1u);

        engine.Destroy(listener.GetEntity());
        engine.Step();
        channel.deliver(engine); // would reach freed memory, which the sanitizer build reports
        EXPECT_EQ(EventsManager::Instance().HandlerCount("k"), 0u);
        EXPECT_EQ(CustomUpdater::Instance()->ScaledCount() + CustomUpdater::Instance()->UnscaledCount(), 0u);
        EXPECT_EQ(TypedChannel().Count(), 0u);
    }
}

TEST_F(SubscriptionChannels, AResetHandleEndsAndAMovedHandleKeepsTheSubscription) {
    for (const Channel& channel : Channels()) {
        SCOPED_TRACE(channel.name);
        ChannelListener listener; // not on an entity: only the handle ties it to the channel
        Subscription held = channel.listen(listener);
        // Moving must hand over the one subscription: ending it would leave the count at 0 after
        // the delivery, and doubling it would give 2.
        Subscription moved(std::move(held));
        EXPECT_FALSE(held.Active());
        EXPECT_TRUE(moved.Active());
        channel.deliver(engine);
        EXPECT_EQ(listener.calls, 1);

        Subscription assigned;
        assigned = std::move(moved);
        channel.deliver(engine);
        EXPECT_EQ(listener.calls, 2);

        assigned.Reset();
        EXPECT_FALSE(assigned.Active());
        channel.deliver(engine);
        EXPECT_EQ(listener.calls, 2);
        assigned.Reset(); // a second end changes nothing
    }
}

struct Counter {
    void OnValue(int) { ++calls; }
    int calls = 0;
};

// The handle is declared outside the event's scope, so the event dies first. The handle must
// notice that, and the later Reset must not touch the destroyed event.
TEST(Subscription, AHandleOutlivingItsEventEndsNothing) {
    Counter counter;
    Subscription handle;
    {
        Event<int> event;
        handle = event.Listen(&counter, &Counter::OnValue);
        event.Raise(1);
    }
    EXPECT_FALSE(handle.Active());
    handle.Reset();
    EXPECT_EQ(counter.calls, 1);
}

TEST(Subscription, EndingOneHandleLeavesTheOthersOfTheSameEvent) {
    Event<int> event;
    Counter a, b, c;
    Subscriptions set;
    std::optional<Subscription> middle;
    set += event.Listen(&a, &Counter::OnValue);
    middle = event.Listen(&b, &Counter::OnValue);
    set += event.Listen(&c, &Counter::OnValue);
    // Emptying the optional destroys the handle, so this ends the subscription through the
    // destructor rather than through Reset.
    middle.reset();
    event.Raise(1);
    // The weights tell the counters apart: a and c called once and b not at all give 1 + 0 + 100 =
    // 101, while a call to b would make it 111.
    EXPECT_EQ(a.calls + b.calls * 10 + c.calls * 100, 101);
    set.Clear();
    event.Raise(1);
    EXPECT_EQ(event.Count(), 0u);
    EXPECT_EQ(a.calls + c.calls, 2);
}

TEST(Subscription, AHandlerEndingItsOwnSubscriptionIsStillCalledInThatRaiseOnly) {
    Event<> event;
    int calls = 0;
    Subscription self;
    // The handler captures self by reference, so self must exist before the assignment and already
    // hold the handle when the event is raised.
    self = event.Listen([&] {
        ++calls;
        self.Reset();
    });
    int after = 0;
    // Subscribed after the handler that removes itself, so its count of 2 also shows that a
    // removal during a raise does not skip the next handler.
    Subscription other = event.Listen([&] { ++after; });
    event.Raise();
    event.Raise();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(after, 2);
}

TEST(Subscription, ASetGrowingPastItsStorageKeepsEveryHandle) {
    Event<int> event;
    Counter counter;
    Subscriptions set;
    // The same object and method are added 40 times. Duplicates are not merged, so one raise makes
    // 40 calls, and a handle lost while the set grows would spoil that count or the final zero.
    for (int i = 0; i < 40; ++i) set += event.Listen(&counter, &Counter::OnValue);
    event.Raise(1);
    EXPECT_EQ(counter.calls, 40);
    set.Clear();
    EXPECT_EQ(event.Count(), 0u);
}

// A pooled bullet's owner holds a handle per flight: listen, hear the end, end the handle inside
// that raise, and the bullet clears its event for the next flight. Once warm, none of it
// allocates, so holding handles costs the volley nothing over the token forms.
TEST(Subscription, AListenHearEndClearRoundAllocatesNothingOnceWarm) {
    struct Owner {
        Subscriptions flights;
        int heard = 0;
        // Clears the set holding the very handle being called, so the subscription ends while
        // Raise is still running.
        void OnEnd(int v) {
            heard += v;
            flights.Clear();
        }
    };
    Event<int> end;
    Owner a, b;
    std::vector<uint64_t> allocations; // per round, the first one warming up
    allocations.reserve(11);
    while (allocations.size() < 11) {
        const uint64_t before = test::AllocationCount();
        a.flights += end.Listen(&a, &Owner::OnEnd);
        b.flights += end.Listen(&b, &Owner::OnEnd);
        // Both owners end their handles inside this raise, so the Clear that follows meets an
        // event whose handles have already ended.
        end.Raise(1);
        end.Clear();
        allocations.push_back(test::AllocationCount() - before);
    }
    EXPECT_EQ(std::vector<uint64_t>(allocations.begin() + 1, allocations.end()), std::vector<uint64_t>(10, 0));
    // Two owners hearing 1 in each of 11 rounds make 22, which proves that the rounds without
    // allocations really delivered.
    EXPECT_EQ(a.heard + b.heard, 22);
}

} // namespace
} // namespace sb
