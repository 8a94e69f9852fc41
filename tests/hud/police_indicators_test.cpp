// The police indicators in the level scene as it is played: nothing before the start, an arrow
// toward every police car out of view coloured by how near it is, none for a car on screen or
// swallowed, the count of the police left, and nothing once the level is decided.

#include "fixture/level_fixture.h"
#include "hud/police_indicators.h"
#include "platform/render/scene/camera.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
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

TEST_F(PoliceIndicatorsTest, NoArrowCoversTheCount) {
    ASSERT_NE(indicators, nullptr);
    Seconds(1.2);
    manager->StartClick->Click();
    const auto* pill = indicators->countRoot->GetComponent<Engine::RectTransform>();
    ASSERT_NE(pill, nullptr);
    // A police car all round the car, near and far: the arrows run along every edge. The other
    // two stand on screen, and the player's car is held at its start, so that nobody drives into
    // anybody or off the plane.
    Engine::Transform& car = manager->player->transform();
    const glm::vec3 start = car.position();
    int shown = 0;
    for (float distance : {40.0f, 70.0f}) {
        for (int step = 0; step < 72; ++step) {
            const float angle = glm::radians(5.0f * static_cast<float>(step));
            car.SetPosition(start);
            car.gameObject().GetComponent<Engine::Rigidbody>()->SetVelocity({0, 0, 0});
            Place(*cops[0], distance * std::sin(angle), distance * std::cos(angle));
            Place(*cops[1], -12.0f, 15.0f);
            Place(*cops[2], 12.0f, 15.0f);
            Frames(2);
            Engine::Transform& arrows = indicators->arrowsRoot->transform();
            for (int i = 0; i < arrows.childCount(); ++i) {
                Engine::GameObject& arrow = arrows.GetChild(i).gameObject();
                if (!arrow.activeSelf()) {
                    continue;
                }
                ++shown;
                const Engine::Rect a = arrow.GetComponent<Engine::RectTransform>()->GetScreenRect();
                const Engine::Rect b = pill->GetScreenRect();
                const bool overlap = a.xMin() < b.xMax() && b.xMin() < a.xMax() &&
                                     a.yMin() < b.yMax() && b.yMin() < a.yMax();
                EXPECT_FALSE(overlap)
                    << "police " << distance << " m away at " << 5 * step << " degrees";
            }
        }
    }
    EXPECT_GT(shown, 50) << "the police out of view had their arrows";
}

} // namespace
