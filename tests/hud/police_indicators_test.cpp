// The police indicators in the level scene as it is played: nothing before the start, an arrow
// toward every police car out of view coloured by how near it is, none for a car on screen or
// swallowed, the count of the police left, and nothing once the level is decided.

#include "fixture/level_fixture.h"
#include "hud/police_indicators.h"
#include "platform/render/scene/camera.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace {

using Hud::PoliceIndicators;

class PoliceIndicatorsTest : public Testing::LevelTest {
protected:
    // Three police cars, whatever the level's count: one per kind of arrow.
    Scenes::LevelValues Values() const override {
        Scenes::LevelValues values;
        values.policeCount = 3;
        return values;
    }
    void SetUp() override {
        LevelTest::SetUp();
        indicators = Engine::FindObjectOfType<PoliceIndicators>();
    }

    PoliceIndicators* indicators = nullptr;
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
