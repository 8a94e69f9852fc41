/*
 * Feeds the touch observer scripted frames of touches and compares the events it raises, in order,
 * with an expected list. The fixture subscribes to its three events and writes each as a short
 * string into one shared list, so a missing, extra or misplaced event fails the comparison. The
 * tests cover one whole touch, further fingers, a cancelled touch, and stopping and enabling
 * again.
 */
#include "fixture/engine_fixture.h"
#include "input/one_touch_observer.h"
#include "platform/input/input.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Brimvale::Core::UserInput::OneTouchObserver;
using Engine::Touch;
using Engine::TouchPhase;
using Events = std::vector<std::string>;

constexpr TouchPhase Began = TouchPhase::Began, Moved = TouchPhase::Moved,
                     Still = TouchPhase::Stationary, Ended = TouchPhase::Ended,
                     Cancelled = TouchPhase::Canceled;

class OneTouchObserverTest : public Testing::EngineTest {
protected:
    void SetUp() override {
        LoadScene([] { Engine::GameObject::Create("input").AddComponent<OneTouchObserver>(); });
        observer = OneTouchObserver::GetInstance();
        observer->OnNewTouch.Add(
            [this](Touch t) { events.push_back("new " + std::to_string(t.fingerId)); });
        observer->OnTouchMove.Add([this](Touch t) {
            // The position is cut to a whole number, so the expected strings read "move 3 40"
            // without decimals.
            events.push_back("move " + std::to_string(t.fingerId) + " " +
                             std::to_string(static_cast<int>(t.position.x)));
        });
        observer->OnTouchEnd.Add([this] { events.push_back("end"); });
    }
    void TearDown() override {
        Engine::Input::SetFrame({});
        EngineTest::TearDown();
    }
    // One frame with these touches: {finger, phase, x}.
    void Frame(std::vector<Touch> touches) {
        Engine::Input::SetFrame(std::move(touches));
        runtime.Frame(0.02);
    }
    static Touch T(int finger, TouchPhase phase, float x = 0) { return {finger, {x, 100}, phase}; }

    Engine::Ref<OneTouchObserver> observer;
    Events events;
};

// A resting finger raises nothing, and neither do the empty frames before and after the touch.
TEST_F(OneTouchObserverTest, FollowsOneTouchFromBeginToEnd) {
    Frame({});
    Frame({T(3, Began, 10)});
    Frame({T(3, Still, 10)});
    Frame({T(3, Moved, 40)});
    Frame({T(3, Moved, 60)});
    Frame({T(3, Ended, 60)});
    Frame({});
    EXPECT_EQ(events, (Events{"new 3", "move 3 40", "move 3 60", "end"}));
    EXPECT_FALSE(log.Contains(Engine::Log::Level::Error, "Incorrect finger ID."));
}

// Finger 2 is passed over while finger 1 is observed and stays so after finger 1 lifts; only a new
// Began gets it taken.
TEST_F(OneTouchObserverTest, OtherFingersAreIgnoredForTheirWholeLife) {
    Frame({T(1, Began), T(2, Began)}); // the first in the list wins
    Frame({T(1, Moved, 5), T(2, Moved, 7)});
    Frame({T(1, Ended), T(2, Still)});
    Frame({T(2, Moved, 9)}); // still down, never began again: not taken
    Frame({T(2, Ended)});
    Frame({T(2, Began)});
    EXPECT_EQ(events, (Events{"new 1", "move 1 5", "end", "new 2"}));
}

// A cancel raises no end event, so finger 4 stays the observed one. The cancelled frame itself
// logs nothing, as the finger is still in its list; the two empty frames log one error each, hence
// 2.
TEST_F(OneTouchObserverTest, CancelledTouchLeavesItObservingAndLogsEachFrame) {
    Frame({T(4, Began)});
    Frame({T(4, Cancelled)});
    Frame({});
    Frame({});
    EXPECT_EQ(log.Count(Engine::Log::Level::Error, "Incorrect finger ID."), 2);
    Frame({T(4, Moved, 30)}); // followed again, without a new-touch event
    EXPECT_EQ(events, (Events{"new 4", "move 4 30"}));
}

// The end is raised even though no touch was down. Finger 1 begins while the observer is stopped
// and is lost: nothing is raised for it later.
TEST_F(OneTouchObserverTest, StoppingRaisesTheEndAndThenNothingUntilEnabledAgain) {
    observer->StopRegistratingTouches();
    EXPECT_EQ(events, (Events{"end"}));
    Frame({T(1, Began)});
    EXPECT_EQ(events.size(), 1u);
    observer->SetEnabled(true);
    Frame({T(2, Began)});
    EXPECT_EQ(events, (Events{"end", "new 2"}));
}

} // namespace
