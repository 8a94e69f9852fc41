// The observer's checks: when police stop counting, when the player is out of play, and that
// play ends once, at a check, at most a second after the cause.

#include "level/level_fixture.h"

#include <gtest/gtest.h>

namespace Testing {
namespace {

// Counts the ends of the level it hears.
class EndCounter : public Engine::Behaviour {
public:
    // Once the level has ended there is no observer to subscribe to, and the count then stays at
    // 0.
    void Listen() {
        if (auto observer = LevelStateObserver::GetInstance()) {
            observer->OnLevelEnd.Add(this, &EndCounter::Heard);
        }
    }
    // Stays subscribed after the first signal, so a second one would raise the count to 2.
    void Heard() { ++ends; }
    int ends = 0;
};

class ObserverChecksTest : public LevelTest {
protected:
    void Load() { Load(Options{}); }
    // The counter subscribes before the first frame, so an end during that frame is heard too. The
    // cars are placed after it, because their start would overwrite the spots. The police stand 40
    // m apart at x = -350, -310 and so on, more than 200 m from the player.
    void Load(const Options& options) {
        LoadLevel(options);
        observer = LevelStateObserver::GetInstance();
        counter = &Engine::GameObject::Create("EndCounter").AddComponent<EndCounter>();
        counter->Listen();
        Frames(1);
        Place(*Player(), {-150.0f, 0.5f, 150.0f});
        for (size_t i = 0; i < police.size(); ++i) {
            Place(*police[i], {-350.0f + 40.0f * static_cast<float>(i), 0.5f, 350.0f});
        }
    }
    // A Ref rather than a raw pointer, so tests can see it turn absent when play ends.
    Engine::Ref<LevelStateObserver> observer;
    EndCounter* counter = nullptr;
};

// The plane is flat at height 0, so the box runs from (-400, -500, 0) to (0, 500, 400).
TEST_F(ObserverChecksTest, ThePlanesBoxReaches500MetresAboveAndBelow) {
    Load();
    const Engine::Bounds& box = observer->gamePlaneBounds();
    EXPECT_EQ(box.min(), glm::vec3(kMinX, -500.0f, kMinZ));
    EXPECT_EQ(box.max(), glm::vec3(kMinX + kSize, 500.0f, kMinZ + kSize));
}

// Where a police car stands decides whether it still counts; one that dropped out never comes
// back, even if it returns inside the box.
TEST_F(ObserverChecksTest, PoliceStopCountingBelowTheBoxBeyondTheEdgeOrDestroyed) {
    struct Case {
        const char* what;
        glm::vec3 spot;
        bool counts;
    };
    // Each spot outside misses by 1 m: -501 is below -500, x = -401 is below -400, and z = 401 is
    // above 400. The last two have a height well inside the box, so the edges count by themselves.
    const Case cases[] = {
        {"on the plane", {-200, 0.5f, 200}, true},
        {"falling, 400 m down", {-200, -400, 200}, true},
        {"fallen, 501 m down", {-200, -501, 200}, false},
        {"beyond the edge in x, on the ground's height", {kMinX - 1, 0.5f, 200}, false},
        {"beyond the edge in z, high up", {-200, 300, kMinZ + kSize + 1}, false},
    };
    // Needs a fresh level per case, since a dropped police car would stay dropped in the next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load({.police = 1});
        // No frame runs between the move and the question, so neither gravity nor the zone of
        // death acts on the car. The first IsPoliceDead call does the dropping, which is why
        // moving the car back does not help.
        police[0]->transform().SetPosition(c.spot);
        EXPECT_EQ(observer->IsPoliceDead(), !c.counts);
        police[0]->transform().SetPosition({-200, 0.5f, 200});
        EXPECT_EQ(observer->IsPoliceDead(), !c.counts) << "dropped for good";
    }
    // With two police cars, losing one leaves a count of 1; the answer turns true only when the
    // second is gone.
    Load({.police = 2});
    Engine::Destroy(police[0]->gameObject());
    EXPECT_FALSE(observer->IsPoliceDead());
    EXPECT_EQ(observer->countedPolice(), 1);
    Engine::Destroy(police[1]->gameObject());
    EXPECT_TRUE(observer->IsPoliceDead());
}

// Each cause ends play at the next check, within a second, exactly once.
TEST_F(ObserverChecksTest, PlayEndsAtTheNextCheckOnceWhateverTheCause) {
    struct Case {
        const char* what;
        std::function<void(ObserverChecksTest&)> cause;
    };
    const Case cases[] = {
        {"every police car gone",
         [](ObserverChecksTest& t) {
             for (Police* cop : t.police) {
                 Engine::Destroy(cop->gameObject());
             }
         }},
        {"the player arrested (stopped, disabled)",
         [](ObserverChecksTest& t) { t.Player()->Stop(); }},
        {"the player's car destroyed",
         [](ObserverChecksTest& t) { Engine::Destroy(t.Player()->gameObject()); }},
        {"the player 600 m under the plane",
         [](ObserverChecksTest& t) {
             Place(*t.Player(), {-150, -600, 150});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load();
        // Checks come a second apart, the last one about when loading finished. The cause falls at
        // roughly 0.1 s, the observer is still there at 0.9 s and is gone by 1.1 s.
        Seconds(0.1); // just after a check
        c.cause(*this);
        EXPECT_TRUE(observer.IsPresent());
        Seconds(0.8);
        EXPECT_TRUE(observer.IsPresent()) << "no check yet";
        Seconds(0.2);
        EXPECT_TRUE(observer.IsAbsent()) << "ended at the check";
        EXPECT_EQ(counter->ends, 1);
        // Long enough for two more checks, had the observer lived on.
        Seconds(2.0);
        EXPECT_EQ(counter->ends, 1);
    }
}

TEST_F(ObserverChecksTest, ALevelWithoutPoliceEndsAtTheFirstCheckAtOnce) {
    // No frame has run yet, so the first check already happens while the level loads.
    LoadLevel({.police = 0});
    EXPECT_TRUE(LevelStateObserver::GetInstance().IsAbsent());
    // GetInstance was called just above with the observer gone, and it must not have created a
    // replacement object.
    EXPECT_EQ(Engine::GameObject::Find("SingletoneInstance"), nullptr);
    Frames(1);
    StartLevel();
    EXPECT_TRUE(manager->Gameover) << "the win poll reads the ended observer at once";
    EXPECT_EQ(endImage->texture(), manager->LevelEndImages[0]);
}

TEST_F(ObserverChecksTest, WhilePlayGoesOnTheObserverKeepsCheckingQuietly) {
    Load();
    // Covers about five checks with no cause to end play.
    Seconds(5.0);
    EXPECT_TRUE(observer.IsPresent());
    EXPECT_EQ(counter->ends, 0);
    EXPECT_TRUE(observer->IsPlayerAlive());
    EXPECT_TRUE(observer->IsPlayerOnGamePlane());
    EXPECT_EQ(observer->countedPolice(), 2);
}

} // namespace
} // namespace Testing
