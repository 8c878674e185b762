#include "core/EventKeys.h"
#include "core/EventsManager.h"

#include "AllocationCounting.h"
#include "platform/Engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sb {
namespace {

using Log = std::vector<std::string>;

// Records "name:key" for every call and then runs an optional action, which is how the tests make
// handlers subscribe, unsubscribe or send from inside a delivery.
struct Recorder : IEventHandler {
    Recorder(std::string n, Log& l) : name(std::move(n)), log(&l) {}
    void OnEvent(std::string_view eventKey, std::span<const std::any>) override {
        log->push_back(name + ":" + std::string(eventKey));
        if (action) action(eventKey);
    }
    std::string name;
    Log* log;
    std::function<void(std::string_view)> action;
};

struct RecorderComponent : Component, IEventHandler {
    void OnEvent(std::string_view, std::span<const std::any>) override { ++calls; }
    int calls = 0;
};

class EventsManagerTest : public ::testing::Test {
protected:
    Engine engine; // a fresh run, so a fresh bus
    EventsManager& bus = EventsManager::Instance();
    Log log;
    Recorder a{"a", log}, b{"b", log}, c{"c", log};
};

TEST_F(EventsManagerTest, KeysWithoutLiveSubscribersReachNobody) {
    bus.Subscribe(EventKeys::GameDraggingStart, a, false);
    bus.Subscribe(EventKeys::StartGame, b, false);
    bus.Unsubscribe(EventKeys::StartGame, b);
    for (const char* key : {"Game/NeverUsed", "game/dragstart", "Game/DragStart ", "Game/Drag", "Menu/StartGame"})
        bus.Send(key);
    EXPECT_TRUE(log.empty());
    bus.Send(EventKeys::GameDraggingStart);
    EXPECT_EQ(log, (Log{"a:Game/DragStart"}));
}

TEST_F(EventsManagerTest, EntriesAreCalledPerSubscriptionAndUnsubscribeTakesTheFirst) {
    bus.Subscribe("k", a, false);
    bus.Subscribe("k", b, false);
    bus.Subscribe("k", a, true); // second entry of a, one-shot
    bus.Send("k");
    EXPECT_EQ(log, (Log{"a:k", "b:k", "a:k"}));
    // The one-shot entry went; unsubscribing a now takes its remaining (first) entry.
    bus.Unsubscribe("k", a);
    log.clear();
    bus.Send("k");
    EXPECT_EQ(log, (Log{"b:k"}));
}

TEST_F(EventsManagerTest, UnmatchedUnsubscribesChangeNothing) {
    bus.Subscribe("k", a, false);
    bus.Unsubscribe("k", b);
    bus.Unsubscribe("never", a);
    EXPECT_EQ(bus.HandlerCount("k"), 1u);
    EXPECT_EQ(bus.HandlerCount("never"), 0u);
}

TEST_F(EventsManagerTest, ChangesDuringADeliveryApplyFromTheNextSend) {
    bus.Subscribe("k", a, false);
    bus.Subscribe("k", b, false);
    a.action = [&](std::string_view) {
        bus.Unsubscribe("k", b);
        bus.Subscribe("k", c, false);
        a.action = nullptr;
    };
    bus.Send("k");
    EXPECT_EQ(log, (Log{"a:k", "b:k"}));
    log.clear();
    bus.Send("k");
    EXPECT_EQ(log, (Log{"a:k", "c:k"}));
}

TEST_F(EventsManagerTest, NestedSendIsDeliveredCompletelyFirst) {
    bus.Subscribe("outer", a, false);
    bus.Subscribe("outer", b, false);
    bus.Subscribe("inner", c, false);
    bus.Subscribe("inner", b, false);
    int depth = 0;
    a.action = [&](std::string_view) {
        if (depth++ < 1) { bus.Send("inner"); bus.Send("outer"); }
    };
    bus.Send("outer");
    EXPECT_EQ(log, (Log{"a:outer", "c:inner", "b:inner", "a:outer", "b:outer", "b:outer"}));
}

TEST_F(EventsManagerTest, OneShotEntriesGoAfterTheSendTheyReceived) {
    bus.Subscribe("k", a, true);
    bus.Subscribe("k", b, false);
    // c subscribes one-shot during the delivery: it has not received anything yet, so it stays.
    b.action = [&](std::string_view) {
        bus.Subscribe("k", c, true);
        b.action = nullptr;
    };
    bus.Send("k");
    EXPECT_EQ(log, (Log{"a:k", "b:k"}));
    log.clear();
    bus.Send("k");
    EXPECT_EQ(log, (Log{"b:k", "c:k"}));
    log.clear();
    bus.Send("k");
    EXPECT_EQ(log, (Log{"b:k"}));
}

TEST_F(EventsManagerTest, OneShotEntryDoesNotTakeAPermanentEntryOfTheSameHandler) {
    bus.Subscribe("k", a, false);
    bus.Subscribe("k", a, true);
    bus.Send("k");
    log.clear();
    bus.Send("k");
    EXPECT_EQ(log, (Log{"a:k"}));
}

TEST_F(EventsManagerTest, AFailingHandlerEndsTheDeliveryAndTheBusStaysUsable) {
    bus.Subscribe("k", a, true);
    bus.Subscribe("k", b, false);
    a.action = [](std::string_view) { throw std::runtime_error("handler failed"); };
    EXPECT_THROW(bus.Send("k"), std::runtime_error);
    EXPECT_EQ(log, (Log{"a:k"}));
    EXPECT_EQ(bus.HandlerCount("k"), 2u); // no auto-unsubscribe pass after a failure
    a.action = nullptr;
    log.clear();
    bus.Send("k");
    EXPECT_EQ(log, (Log{"a:k", "b:k"}));
}

TEST_F(EventsManagerTest, DestroyedComponentThatStayedSubscribedIsSkippedAndDropped) {
    Entity& e = engine.CreateEntity("Listener");
    auto& listener = e.AddComponent<RecorderComponent>();
    bus.Subscribe("k", listener, false);
    bus.Subscribe("k", a, false);
    bus.Send("k");
    EXPECT_EQ(listener.calls, 1);
    engine.Destroy(e);
    engine.Step();
    bus.Send("k");
    EXPECT_EQ(log, (Log{"a:k", "a:k"}));
    EXPECT_EQ(bus.HandlerCount("k"), 1u);
}

// A handle names its own entry: with two entries of one handler, ending the later one keeps the
// first, where Unsubscribe would take the first.
TEST_F(EventsManagerTest, AHandleEndsItsOwnEntryAndAOneShotOneEndsByItself) {
    bus.Subscribe("k", a, false);
    Subscription second = bus.Listen("k", a, false);
    Subscription once = bus.Listen("k", b, true);
    second.Reset();
    bus.Send("k");
    bus.Send("k");
    EXPECT_EQ(log, (Log{"a:k", "b:k", "a:k"}));
    once.Reset(); // its entry went with the first send; nothing else goes
    EXPECT_EQ(bus.HandlerCount("k"), 1u);
}

TEST(EventsManagerRuns, AHandleFromAnEarlierRunEndsNothingInTheNext) {
    Log log;
    Recorder a{"a", log};
    Subscription old;
    {
        Engine first;
        old = EventsManager::Instance().Listen("k", a);
    }
    Engine second;
    EventsManager& bus = EventsManager::Instance(); // a fresh bus; the old one took its handles along
    EXPECT_FALSE(old.Active());
    Subscription fresh = bus.Listen("k", a);
    old.Reset();
    bus.Send("k");
    EXPECT_EQ(log, (Log{"a:k"}));
}

TEST_F(EventsManagerTest, WarmSendToTenHandlersAllocatesNothing) {
    struct Counter : IEventHandler {
        void OnEvent(std::string_view, std::span<const std::any>) override { ++calls; }
        int calls = 0;
    } counters[10];
    for (auto& h : counters) bus.Subscribe(EventKeys::GameEnemyDown, h, false);
    // A nested send on the first delivery warms the second snapshot buffer too.
    struct Nester : IEventHandler {
        EventsManager* bus;
        void OnEvent(std::string_view key, std::span<const std::any>) override {
            if (key == EventKeys::GameEnemyDown) bus->Send(EventKeys::GameMovingEnd);
        }
    } nester;
    nester.bus = &bus;
    bus.Subscribe(EventKeys::GameEnemyDown, nester, false);
    bus.Subscribe(EventKeys::GameMovingEnd, counters[0], false);
    bus.Send(EventKeys::GameEnemyDown);

    // The counter does see allocations: a key the bus has never seen gets its own list.
    uint64_t before = test::AllocationCount();
    bus.Subscribe("Game/Other", counters[2], false);
    EXPECT_GT(test::AllocationCount(), before);

    before = test::AllocationCount();
    for (int i = 0; i < 100; ++i) bus.Send(EventKeys::GameEnemyDown);
    EXPECT_EQ(test::AllocationCount() - before, 0u);
    EXPECT_EQ(counters[1].calls, 101);
    EXPECT_EQ(counters[0].calls, 202);
}

} // namespace
} // namespace sb
