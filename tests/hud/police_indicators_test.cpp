// The police indicators in the level scene as it is played: nothing before the start, an arrow
// toward every police car out of view coloured by how near it is, none for a car on screen or
// swallowed, the count of the police left, and nothing once the level is decided.

#include "car/four_wheel_car.h"
#include "hud/police_indicators.h"
#include "input/one_touch_observer.h"
#include "level/level_manager.h"
#include "level/level_state_observer.h"
#include "platform/physics/physics_fixture.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/scene/camera.h"
#include "platform/storage/settings_store.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "scenes/level/level_scene.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace {

using Hud::PoliceIndicators;

class PoliceIndicatorsTest : public Testing::PhysicsTest {
protected:
    void SetUp() override {
        Brimvale::Core::GamePlay::LevelStateObserver::ResetForNewProcess();
        Brimvale::Core::UserInput::OneTouchObserver::ResetForNewProcess();
        Engine::SetSettingsStore(nullptr);
        // Three police cars, whatever the level's count: one per kind of arrow.
        runtime.LoadSceneNow(AddScene(Scenes::kLevelSceneName, [] {
            Scenes::LevelValues values;
            values.policeCount = 3;
            Scenes::BuildLevel(values);
        }));
        Frames(2);
        indicators = Engine::FindObjectOfType<PoliceIndicators>();
        manager = Engine::FindObjectOfType<LevelManager>();
        cops = Engine::GameObject::FindGameObjectsWithTag("Cop");
    }
    void TearDown() override {
        PhysicsTest::TearDown();
        Engine::SetSettingsStore(nullptr);
    }

    // Puts a police car `ahead` m in front of the player's car and `side` m to its right,
    // at rest, so it is still there a frame later.
    void Place(Engine::GameObject& cop, float side, float ahead) {
        const Engine::Transform& car = manager->player->transform();
        const glm::vec3 forward = glm::normalize(car.forward() * glm::vec3(1, 0, 1));
        const glm::vec3 right(forward.z, 0.0f, -forward.x);
        glm::vec3 at = car.position() + right * side + forward * ahead;
        at.y = cop.transform().position().y;
        cop.transform().SetPosition(at);
        cop.GetComponent<Engine::Rigidbody>()->SetVelocity({0, 0, 0});
    }

    PoliceIndicators* indicators = nullptr;
    LevelManager* manager = nullptr;
    std::vector<Engine::GameObject*> cops;
};

TEST_F(PoliceIndicatorsTest, ArrowsPointAtPoliceOutOfViewDuringTheChaseOnly) {
    ASSERT_NE(indicators, nullptr);
    ASSERT_EQ(cops.size(), 3u);
    Seconds(1.2);
    EXPECT_TRUE(indicators->arrows().empty()) << "nothing on the start menu";
    EXPECT_FALSE(indicators->countRoot->activeSelf());
    manager->StartClick->Click();

    // Three police: one near on the right out of view, one far behind, one on screen.
    Place(*cops[0], 40.0f, 0.0f);
    Place(*cops[1], 0.0f, -150.0f);
    Place(*cops[2], 0.0f, 15.0f);
    Frames(1);
    ASSERT_EQ(indicators->arrows().size(), 2u) << "the car on screen has none";
    const auto& near = indicators->arrows()[0];
    const auto& far = indicators->arrows()[1];
    EXPECT_GT(near.direction.x, 0.9f) << "points right";
    EXPECT_EQ(near.nearness, 0);
    EXPECT_LT(far.direction.y, -0.9f) << "points down the screen, behind the car";
    EXPECT_EQ(far.nearness, 2);
    EXPECT_EQ(indicators->policeLeft(), 3);
    EXPECT_TRUE(indicators->countRoot->activeSelf());
    EXPECT_EQ(indicators->countText->text(), "POLICE 3");

    // Swallowed: falling into a pit, out of play.
    Place(*cops[0], 40.0f, 0.0f);
    glm::vec3 down = cops[0]->transform().position();
    down.y = -10.0f;
    cops[0]->transform().SetPosition(down);
    Frames(1);
    EXPECT_EQ(indicators->arrows().size(), 1u);
    EXPECT_EQ(indicators->countText->text(), "POLICE 2");

    manager->WinLose(false, 2);
    Frames(1);
    EXPECT_TRUE(indicators->arrows().empty()) << "nothing once the level is decided";
    EXPECT_FALSE(indicators->arrowsRoot->activeSelf());
    EXPECT_FALSE(indicators->countRoot->activeSelf());
}

} // namespace
