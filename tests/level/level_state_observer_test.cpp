/*
 * Tests the delivery of the level's end by itself, without the checks that normally trigger it.
 * The scene holds an observer that only carries the signal and three subscribers that leave the
 * event from inside their own handler. Each test declares the end directly, then looks at who
 * heard it and what is left of the observer.
 */
#include "fixture/engine_fixture.h"
#include "level/level_state_observer.h"
#include "level/level_state_observer_access.h"

#include <gtest/gtest.h>

namespace Brimvale::Core::GamePlay {

namespace {

// Stops at the level's end and leaves the event, as the police and the follower do.
class Stopper : public Engine::Behaviour {
public:
    // Needs a live observer, as the result is used without a test for absence.
    void Subscribe() { LevelStateObserver::GetInstance()->OnLevelEnd.Add(this, &Stopper::Stop); }
    // Counts before looking for the observer, so a call after the end is still counted though
    // there is nothing to leave.
    void Stop() {
        ++stops;
        if (auto observer = LevelStateObserver::GetInstance()) {
            observer->OnLevelEnd.Remove(this, &Stopper::Stop);
        }
    }
    int stops = 0;
};

class LevelStateObserverTest : public Testing::EngineTest {
protected:
    void SetUp() override {
        LoadScene([this] {
            Engine::GameObject::Create("observer").AddComponent<SignalOnlyLevelStateObserver>();
            for (auto* stopper : {&first, &second, &third}) {
                *stopper = &Engine::GameObject::Create("car").AddComponent<Stopper>();
            }
        });
        // Done after the scene is loaded, when GetInstance can find the observer.
        for (Stopper* stopper : {first, second, third}) {
            stopper->Subscribe();
        }
    }
    Stopper* first = nullptr;
    Stopper* second = nullptr;
    Stopper* third = nullptr;
};

// Three subscribers expose a delivery that skips: if the first left and the second slid into its
// slot, a plain index loop would go on to the third and leave the second at 0 stops.
TEST_F(LevelStateObserverTest, EveryoneHearsTheEndOnceEvenWhenUnsubscribingMeanwhile) {
    Engine::Ref<LevelStateObserver> observer = LevelStateObserver::GetInstance();
    LevelStateObserverTestAccess::DeclareLevelEnd(*observer);
    for (Stopper* stopper : {first, second, third}) {
        EXPECT_EQ(stopper->stops, 1);
    }
    EXPECT_TRUE(observer.IsAbsent()); // removed from the scene
    // Only the component goes; its game object stays in the scene.
    EXPECT_EQ(Engine::GameObject::Find("observer")->GetComponent<LevelStateObserver>(), nullptr);
}

TEST_F(LevelStateObserverTest, AfterTheEndNoNewObserverIsMadeAndStoppersDoNothing) {
    Engine::Ref<LevelStateObserver> observer = LevelStateObserver::GetInstance();
    LevelStateObserverTestAccess::DeclareLevelEnd(*observer);
    EXPECT_TRUE(LevelStateObserver::GetInstance().IsAbsent());
    EXPECT_EQ(Engine::GameObject::Find("SingletoneInstance"), nullptr);
    first->Stop(); // tests for absence and leaves it alone
    // One stop came from the signal and one from the direct call.
    EXPECT_EQ(first->stops, 2);
    // The destroyed observer is still readable by whoever held it.
    EXPECT_EQ(observer->OnLevelEnd.SubscriberCount(), 0);
}

} // namespace
} // namespace Brimvale::Core::GamePlay
