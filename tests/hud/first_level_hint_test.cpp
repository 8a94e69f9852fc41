// The start menu's hint in the level scene: the steering hint while no level is won, the
// straighten-out hint once after a wreck in the car's own pit (not after going over the plane's
// edge), gone with the start menu.

#include "car/four_wheel_car.h"
#include "hud/first_level_hint.h"
#include "input/one_touch_observer.h"
#include "level/level_manager.h"
#include "level/level_state_observer.h"
#include "platform/physics/physics_fixture.h"
#include "platform/storage/settings_store.h"
#include "platform/ui/button.h"
#include "scenes/level/level_scene.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using Hud::FirstLevelHint;

class FirstLevelHintTest : public Testing::PhysicsTest {
protected:
    void SetUp() override {
        FirstLevelHint::ResetForNewProcess();
        Engine::SetSettingsStore(nullptr);
        level = AddScene(Scenes::kLevelSceneName, [] { Scenes::BuildLevel(); });
    }
    void TearDown() override {
        PhysicsTest::TearDown();
        Engine::SetSettingsStore(nullptr);
        FirstLevelHint::ResetForNewProcess();
    }
    // A fresh attempt with `won` levels stored: the hint it shows.
    std::string Attempt(int won) {
        Brimvale::Core::GamePlay::LevelStateObserver::ResetForNewProcess();
        Brimvale::Core::UserInput::OneTouchObserver::ResetForNewProcess();
        Engine::Settings().SetInt("Level", won);
        if (manager != nullptr) {
            manager->levels = won; // what the leaving scene stores
        }
        runtime.LoadSceneNow(level);
        Frames(2);
        hint = Engine::FindObjectOfType<FirstLevelHint>();
        manager = Engine::FindObjectOfType<LevelManager>();
        if (hint == nullptr || manager == nullptr) {
            ADD_FAILURE() << "no hint or no level manager";
            return "?";
        }
        const bool visible = hint->hintRoot->activeInHierarchy();
        EXPECT_EQ(visible, hint->shown()[0] != '\0');
        return hint->shown();
    }
    // Started, then wrecked with the car last seen at `height`.
    void WreckAt(float height) {
        manager->StartClick->Click();
        EXPECT_FALSE(hint->hintRoot->activeInHierarchy()) << "gone with the start menu";
        glm::vec3 at = manager->player->transform().position();
        at.y = height;
        manager->player->transform().SetPosition(at);
        manager->WinLose(false, 1);
        Frames(1);
    }

    int level = -1;
    FirstLevelHint* hint = nullptr;
    LevelManager* manager = nullptr;
};

TEST_F(FirstLevelHintTest, SteeringHintUntilALevelIsWon) {
    EXPECT_EQ(Attempt(0), Hud::kSteerHint);
    EXPECT_EQ(Attempt(1), "");
}

TEST_F(FirstLevelHintTest, StraightenOutOnceAfterTheOwnPitOnly) {
    Attempt(2);
    WreckAt(-8.0f); // sinking into its pit
    EXPECT_EQ(Attempt(2), Hud::kStraightenHint);
    EXPECT_EQ(Attempt(2), "") << "once";
    WreckAt(0.6f); // over the plane's edge, at driving height
    EXPECT_EQ(Attempt(2), "");
    Attempt(0);
    WreckAt(-8.0f);
    EXPECT_EQ(Attempt(0), Hud::kStraightenHint) << "the lesson of the loss first";
}

} // namespace
