#include "platform/Event.h"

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
