// How a level is decided: the win poll, an arrest, the zone of death's box and trigger, a
// destroyed player car, police cars that touch, a decision before the start, and the end
// panel's pictures and button.

#include "front_end/global_variables.h"
#include "level/level_fixture.h"

#include <climits>
#include <gtest/gtest.h>

namespace Testing {
namespace {

class LevelOutcomeTest : public LevelTest {
protected:
    // After the first frame (every car has taken its random spot): the player at a known place
    // heading +z, the police far from it and from each other.
    void Arrange() {
        Frames(1);
        Place(*Player(), kPlayerSpot);
        for (size_t i = 0; i < police.size(); ++i) {
            Place(*police[i], {-350.0f + 40.0f * static_cast<float>(i), 0.5f, 350.0f});
        }
    }
    static constexpr glm::vec3 kPlayerSpot{-150.0f, 0.5f, 150.0f};

    Engine::TexturePtr EndPicture(int i) const { return manager->LevelEndImages[i]; }
    Engine::TexturePtr ButtonPicture(int i) const { return manager->WinLoseButtonImages[i]; }
};

TEST_F(LevelOutcomeTest, TheWinPollCountsTheLevelAtOnceAndTheReloadShowsTheNextNumber) {
    Engine::Settings().SetInt("Level", 4);
    LoadLevel();
    Arrange();
    EXPECT_EQ(label->text(), "Level 5");
    StartLevel();
    EXPECT_FALSE(manager->Gameover);
    for (Police* cop : police) {
        Engine::Destroy(cop->gameObject());
    }
    Frames(1); // the poll runs every frame
    EXPECT_TRUE(manager->Gameover);
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(endImage->texture(), EndPicture(0));
    EXPECT_EQ(panelButtonImage->texture(), ButtonPicture(0));
    EXPECT_EQ(Engine::Settings().GetInt("Level"), 5) << "stored before anything is clicked";
    EXPECT_EQ(Ends(), 1);
    EXPECT_TRUE(Player()->enabled()) << "play goes on until the observer's next check";

    Seconds(1.0);
    EXPECT_TRUE(LevelStateObserver::GetInstance().IsAbsent()) << "the observer ended play";
    EXPECT_FALSE(Player()->enabled()) << "the interactor braked the car";
    EXPECT_EQ(Ends(), 1);

    panelButton->Click(); // no ad manager in this scene: the level reloads straight away
    EXPECT_FALSE(GlobalVariables::isRestartButtonClicked);
    Frames(2);
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(label->text(), "Level 6");
    EXPECT_FALSE(panel->activeSelf());
}

TEST_F(LevelOutcomeTest, ACountAtTheTopOfTheIntRangeStaysThere) {
    Engine::Settings().SetInt("Level", INT_MAX);
    LoadLevel();
    Arrange();
    EXPECT_EQ(label->text(), "Level 2147483647");
    StartLevel();
    for (Police* cop : police) {
        Engine::Destroy(cop->gameObject());
    }
    Frames(1);
    ASSERT_TRUE(manager->Gameover);
    EXPECT_EQ(Engine::Settings().GetInt("Level"), INT_MAX);
}

TEST_F(LevelOutcomeTest, AnArrestStopsOnlyTheArrestingPoliceCarAtOnce) {
    LoadLevel();
    Arrange();
    StartLevel();
    Place(*police[0], kPlayerSpot + glm::vec3(0.0f, 0.0f, 3.0f)); // its sensor over the car
    Frames(1);
    EXPECT_TRUE(manager->Gameover);
    EXPECT_EQ(endImage->texture(), EndPicture(2));
    EXPECT_EQ(panelButtonImage->texture(), ButtonPicture(1));
    EXPECT_FALSE(Player()->enabled()) << "the player's car is braked and disabled at once";
    auto* arresting = police[0]->gameObject().GetComponent<FourWheelCar>();
    auto* other = police[1]->gameObject().GetComponent<FourWheelCar>();
    EXPECT_FALSE(arresting->enabled());
    EXPECT_TRUE(other->enabled()) << "the others chase on until the level's end";
    EXPECT_FALSE(Engine::Settings().HasKey("Level"));

    Seconds(1.0); // the observer's next check finds the player disabled
    EXPECT_TRUE(LevelStateObserver::GetInstance().IsAbsent());
    EXPECT_FALSE(other->enabled());
    EXPECT_EQ(endImage->texture(), EndPicture(2));
}

// The zone of death reports each way once: its box through the car's DestructHull (with the
// explosion), its trigger volume by itself (without one).
TEST_F(LevelOutcomeTest, TheZonesBoxAndTriggerEachReportALostLevelOnce) {
    struct Case {
        const char* what;
        glm::vec3 spot;
        int explosions;
    };
    const Case cases[] = {
        {"beyond the plane's edge in x", {kMinX - 5.0f, 0.5f, 150.0f}, 1},
        {"inside the trigger under the plane", {-150.0f, kTriggerTop - 5.0f, 150.0f}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.Clear();
        LoadLevel();
        Arrange();
        StartLevel();
        Engine::Ref<FourWheelCar> car(Player());
        Place(*car, c.spot);
        Frames(1);
        EXPECT_TRUE(car.IsAbsent());
        EXPECT_EQ(Ends(), 1);
        EXPECT_EQ(endImage->texture(), EndPicture(1));
        EXPECT_EQ(panelButtonImage->texture(), ButtonPicture(1));
        EXPECT_EQ(Explosions(), c.explosions);
        Seconds(2.0);
        EXPECT_EQ(Ends(), 1) << "nothing reports it again";
    }
}

TEST_F(LevelOutcomeTest, DestroyingThePlayersCarReportsALossAndLeavesTheExplosion) {
    LoadLevel();
    Arrange();
    StartLevel();
    police[0]->gameObject().GetComponent<FourWheelCar>()->DestructHull();
    EXPECT_EQ(Ends(), 0) << "a police car tells the level manager nothing";
    EXPECT_EQ(Explosions(), 1);

    const glm::vec3 where = Player()->transform().position();
    Engine::Ref<FourWheelCar> car(Player());
    car->DestructHull();
    EXPECT_TRUE(car.IsAbsent());
    EXPECT_EQ(Ends(), 1);
    EXPECT_EQ(endImage->texture(), EndPicture(1));
    ASSERT_EQ(Explosions(), 2);
    Engine::GameObject* explosion = runtime_scene_roots().back();
    EXPECT_EQ(explosion->name(), "Explosion");
    EXPECT_EQ(explosion->transform().parent(), nullptr);
    EXPECT_EQ(explosion->transform().position(), where);
    Seconds(3.0);
    EXPECT_EQ(Explosions(), 2) << "explosions stay after the car is gone";
}

TEST_F(LevelOutcomeTest, TwoPoliceCarsThatTouchBothExplodeAndLeaveTheLevelEnd) {
    LoadLevel({.police = 3});
    Arrange();
    StartLevel();
    auto observer = LevelStateObserver::GetInstance();
    const int subscribed = observer->OnLevelEnd.SubscriberCount();
    Engine::Ref<Police> first(police[0]), second(police[1]);
    Place(*second, police[0]->transform().position() + glm::vec3(1.5f, 0.0f, 0.0f));
    Frames(2); // the contact, then each blows itself up at its next step
    EXPECT_TRUE(first.IsAbsent());
    EXPECT_TRUE(second.IsAbsent());
    EXPECT_EQ(Explosions(), 2);
    EXPECT_EQ(observer->OnLevelEnd.SubscriberCount(), subscribed - 2);
    EXPECT_FALSE(manager->Gameover) << "a third police car is still on the plane";
}

TEST_F(LevelOutcomeTest, APoliceCarSpawnedOntoThePlayerReloadsTheLevelBeforeTheStart) {
    Engine::Settings().SetInt("Level", 2);
    // Moves the first police car onto the player's car after every car took its spot, on the
    // first load only.
    class SpawnOnto : public Engine::Behaviour {
    public:
        void Start() override {
            if (target && cop) {
                cop->transform().SetPosition(target->transform().position() +
                                             glm::vec3(0.0f, 0.0f, 2.5f));
            }
        }
        Engine::Ref<FourWheelCar> target;
        Engine::Ref<Police> cop;
    };
    Options options;
    options.extra = [this] {
        if (builds == 1) {
            auto& mover = Engine::GameObject::Create("SpawnOnto").AddComponent<SpawnOnto>();
            mover.target = Player();
            mover.cop = police[0];
        }
    };
    LoadLevel(options);
    Frames(1); // starts, the arrest in the first step, the reload at the frame's end
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(Ends(), 1);
    EXPECT_EQ(Engine::Settings().GetInt("Level"), 2) << "the count does not change";
    Frames(2);
    EXPECT_FALSE(manager->Gameover);
    EXPECT_EQ(label->text(), "Level 3");
    EXPECT_EQ(builds, 2);
}

TEST_F(LevelOutcomeTest, EveryWinLoseAddsTheRestartOnceMoreAndTheLastCallDecidesThePanel) {
    LoadLevel();
    Arrange();
    StartLevel();
    manager->WinLose(false, 2);
    manager->WinLose(false, 2);
    EXPECT_EQ(panelButton->onClick.ListenerCount(), 2);
    EXPECT_EQ(Ends(), 2);
    manager->WinLose(true, 0); // a win after the loss turns the panel and counts the level
    EXPECT_EQ(panelButton->onClick.ListenerCount(), 3);
    EXPECT_EQ(endImage->texture(), EndPicture(0));
    EXPECT_EQ(Engine::Settings().GetInt("Level"), 1);
    manager->WinLose(false, 1);
    EXPECT_EQ(endImage->texture(), EndPicture(1));
    EXPECT_EQ(Engine::Settings().GetInt("Level"), 1) << "a later loss keeps the count";
}

TEST_F(LevelOutcomeTest, PictureListsTooShortStopWinLoseBeforeTheButtonIsArmed) {
    struct Case {
        const char* what;
        int endPictures, buttonPictures;
        bool win;
        int index;
        bool counted;
    };
    const Case cases[] = {
        {"no busted picture", 2, 2, false, 2, false},
        {"no button picture after a loss", 3, 1, false, 1, false},
        {"no button picture after a win", 3, 0, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine::SetSettingsStore(nullptr);
        log.Clear();
        LoadLevel({.endPictures = c.endPictures, .buttonPictures = c.buttonPictures});
        manager->WinLose(c.win, c.index);
        EXPECT_TRUE(manager->Gameover);
        EXPECT_TRUE(panel->activeSelf());
        EXPECT_EQ(panelButton->onClick.ListenerCount(), 0);
        EXPECT_EQ(Engine::Settings().GetInt("Level", 0), c.counted ? 1 : 0);
        EXPECT_EQ(ErrorsContaining("LevelManager has no"), 1);
    }
}

TEST_F(LevelOutcomeTest, HomeAndShopLeaveAtOnceAndTheDisableHookStoresTheCount) {
    AddScene("MainMenu", [] {});
    AddScene("skins", [] {});
    struct Case {
        const char* what;
        Engine::Button* LevelOutcomeTest::*button;
        const char* scene;
    };
    const Case cases[] = {{"home", &LevelOutcomeTest::home, "MainMenu"},
                          {"shop", &LevelOutcomeTest::shop, "skins"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine::SetSettingsStore(nullptr);
        Engine::Settings().SetInt("Level", 3);
        LoadLevel();
        Frames(1);
        manager->levels = 7; // as if won meanwhile without the store knowing
        (this->*c.button)->Click();
        Frames(1);
        EXPECT_EQ(Engine::SceneManager::GetActiveScene().name(), c.scene);
        EXPECT_EQ(Engine::Settings().GetInt("Level"), 7);
    }
}

} // namespace
} // namespace Testing
