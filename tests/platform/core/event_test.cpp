/*
 * Checks how an event keeps and calls its subscribers: the order of calls, what a raise does when
 * callbacks add or remove subscribers midway, and what becomes of a subscriber whose object has
 * died. Callbacks append to a vector owned by the test, so comparing it with a list checks both
 * who was called and in which order.
 */
#include "platform/core/event.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct Listener : Engine::Trackable {
    Listener(std::vector<std::string>& calls, std::string name)
        : calls(calls), name(std::move(name)) {}
    void Heard() { calls.push_back(name); }
    void HeardValue(int value) { calls.push_back(name + std::to_string(value)); }
    std::vector<std::string>& calls;
    std::string name;
};

TEST(EventTest, RaisesInSubscriptionOrderAndRemovesByMemberFunction) {
    std::vector<std::string> calls;
    Listener a(calls, "a"), b(calls, "b");
    Engine::Event<int> event;
    // b joins before a, so an event that sorted by name would fail with a1 ahead of b1.
    event.Add(&b, &Listener::HeardValue);
    event.Add(&a, &Listener::HeardValue);
    event.Raise(1);
    event.Remove(&b, &Listener::HeardValue);
    event.Raise(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"b1", "a1", "a2"}));
}

TEST(EventTest, SnapshotCallsEveryoneSubscribedWhenRaisingBegan) {
    std::vector<std::string> calls;
    Engine::Event<> event;
    // Declared ahead of the callbacks, which capture them by reference and read them only once
    // raised, when both hold real tokens.
    Engine::EventToken first = 0, second = 0;
    first = event.Add([&] {
        calls.push_back("first");
        event.Remove(first);  // itself
        event.Remove(second); // and the one after it
    });
    second = event.Add([&] { calls.push_back("second"); });
    event.Add([&] {
        calls.push_back("third");
        event.Add([&] { calls.push_back("late"); }); // joins from the next raise
    });
    event.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "third"}));
    calls.clear();
    event.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"third", "late"}));
}

TEST(EventTest, FreedSubscriberIsNeverCalled) {
    std::vector<std::string> calls;
    Engine::Event<> event;
    {
        // Dies at the end of this block without a Remove, so the event itself has to notice.
        Listener gone(calls, "gone");
        event.Add(&gone, &Listener::Heard);
    }
    Listener kept(calls, "kept");
    event.Add(&kept, &Listener::Heard);
    event.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"kept"}));
    EXPECT_EQ(event.SubscriberCount(), 1);
}

TEST(EventTest, RemovingWhatWasNeverAddedChangesNothing) {
    std::vector<std::string> calls;
    Listener a(calls, "a");
    Engine::Event<> event;
    event.Remove(&a, &Listener::Heard);
    event.Remove(42);
    event.Raise(); // no subscribers: nothing happens
    event.Add(&a, &Listener::Heard);
    event.Raise();
    EXPECT_EQ(calls.size(), 1u);
}

} // namespace
