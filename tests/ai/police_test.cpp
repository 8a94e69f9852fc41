// The police's aim and pursuit: where a police car steers, how often, and that it stops when the
// player's car is gone.

#include "level/level_fixture.h"
#include "platform/physics/wheel_collider.h"

#include <gtest/gtest.h>

namespace Testing {
namespace {

class PoliceTest : public LevelTest {
protected:
    // The player at a known spot heading +x, the police car 30 m behind and to the side.
    void Arrange() {
        Frames(1);
        Player()->transform().SetPositionAndRotation({-150.0f, 0.5f, 150.0f},
                                                     Engine::Math::EulerToQuat({0, 90, 0}));
        Place(*police[0], {-180.0f, 0.5f, 170.0f});
        if (police.size() > 1) {
            Place(*police[1], {-350.0f, 0.5f, 350.0f});
        }
    }
};

// The aim lies m_forwardFollowMultiplayer metres ahead of the player's nose; a negative
// distance is made 0 by the editor's validation.
TEST_F(PoliceTest, AimsAtThePlayerOrAheadOfItsNose) {
    struct Case {
        float configured;
        float used;
    };
    for (const Case c : {Case{0.0f, 0.0f}, Case{5.0f, 5.0f}, Case{-3.0f, 0.0f}}) {
        SCOPED_TRACE(c.configured);
        LoadLevel({.followAhead = c.configured});
        Arrange();
        EXPECT_EQ(police[0]->m_forwardFollowMultiplayer, c.used);
        const glm::vec3 expected = glm::vec3(-150.0f, 0.5f, 150.0f) + glm::vec3(c.used, 0, 0);
        const glm::vec3 aim = police[0]->AimPoint();
        EXPECT_NEAR(aim.x, expected.x, 1e-3f);
        EXPECT_NEAR(aim.z, expected.z, 1e-3f);
    }
}

// Re-aims only at its interval: between re-checks the car keeps the direction it took.
TEST_F(PoliceTest, SteersTowardTheAimTakenAtEachRecheck) {
    LoadLevel({.recheck = 1.0f, .followAhead = 5.0f});
    Arrange();
    auto* car = police[0]->gameObject().GetComponent<FourWheelCar>();
    const float before = car->LeftWheel()->steerAngle();
    start->Click();
    Frames(2); // the pursuit aims at the end of the first frame; the car turns the next step
    // The player lies to the police car's right (+x of a car heading +z, the aim further on).
    EXPECT_GT(car->LeftWheel()->steerAngle(), before + 1.0f);
    EXPECT_GT(car->LeftWheel()->steerAngle(), 0.0f);
    // The player jumps far to the police car's left: no re-aim before the interval is up.
    Player()->transform().SetPosition({-300.0f, 0.5f, 250.0f});
    Seconds(0.5);
    EXPECT_GT(car->LeftWheel()->steerAngle(), 0.0f) << "still the old direction";
    Seconds(0.6);
    EXPECT_LT(car->LeftWheel()->steerAngle(), 0.0f) << "re-aimed at the new spot";
}

TEST_F(PoliceTest, APoliceCarStopsOnceThePlayersCarIsGone) {
    LoadLevel({.recheck = 0.5f});
    Arrange();
    start->Click();
    Seconds(1.02); // just past the observer's check at 1 s: its next is at 2 s
    auto* car = police[0]->gameObject().GetComponent<FourWheelCar>();
    EXPECT_TRUE(car->enabled());
    Engine::Destroy(Player()->gameObject());
    Seconds(0.55); // the police car's next re-check at the latest
    EXPECT_TRUE(LevelStateObserver::GetInstance().IsPresent()) << "the level has not ended yet";
    EXPECT_FALSE(car->enabled()) << "stopped itself";
}

} // namespace
} // namespace Testing
