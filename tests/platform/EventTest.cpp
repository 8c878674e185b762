#include "platform/Event.h"

#include "core/AllocationCounting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sb {
namespace {

struct Listener {
    std::vector<std::string>* log;
    std::string name;
    void OnValue(int v) { log->push_back(name + std::to_string(v)); }
};

TEST(Events, DeliverInSubscriptionOrderAndUnsubscribeTheFirstEntryOnly) {
    std::vector<std::string> log;
    Listener a{&log, "a"}, b{&log, "b"};
    Event<int> e;
    e.Subscribe(&a, &Listener::OnValue);
    e.Subscribe(&b, &Listener::OnValue);
    e.Subscribe(&a, &Listener::OnValue);
    e.Raise(1);
    e.Unsubscribe(&a, &Listener::OnValue);
    e.Raise(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "a1", "b2", "a2"}));
}

TEST(Events, ARaiseUsesASnapshotOfTheSubscribers) {
    std::vector<std::string> log;
    Event<> e;
    Event<>::Token late = 0, second = 0;
    e.Subscribe([&] {
        log.push_back("first");
        e.Unsubscribe(second);                                   // still called this time
        late = e.Subscribe([&] { log.push_back("late"); });    // only from the next raise
    });
    second = e.Subscribe([&] { log.push_back("second"); });
    e.Raise();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    log.clear();
    e.Unsubscribe(late);
    e.Raise();
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
}

// What a pooled bullet's owner does every volley: subscribe to the bullet's end, hear it, leave
// inside that raise, and the bullet clears its listeners for the next flight. After the first
// round none of it touches the heap, and the member subscription is called like any other.
TEST(Events, ASubscribeRaiseLeaveClearRoundAllocatesNothingOnceWarm) {
    struct Owner {
        Event<int>* event;
        int heard = 0;
        void OnEnd(int v) {
            heard += v;
            event->Unsubscribe(this, &Owner::OnEnd);
        }
    };
    Event<int> end;
    Owner a{&end}, b{&end};
    auto round = [&] {
        end.Subscribe(&a, &Owner::OnEnd);
        end.Subscribe(&b, &Owner::OnEnd);
        end.Raise(1);
        end.Clear();
    };
    round();
    const uint64_t before = test::AllocationCount();
    for (int i = 0; i < 10; ++i) round();
    EXPECT_EQ(test::AllocationCount() - before, 0u);
    EXPECT_EQ(a.heard, 11);
    EXPECT_EQ(b.heard, 11) << "b, left by nobody else, hears every round";
    end.Raise(5);
    EXPECT_EQ(a.heard, 11) << "cleared: nobody hears a raise after the round";
}

TEST(Events, UnknownUnsubscriptionsAreHarmless) {
    std::vector<std::string> log;
    Listener a{&log, "a"};
    Event<int> e;
    e.Unsubscribe(&a, &Listener::OnValue);
    e.Unsubscribe(Event<int>::Token{42});
    e.Raise(1);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(e.Count(), 0u);
}

} // namespace
} // namespace sb
