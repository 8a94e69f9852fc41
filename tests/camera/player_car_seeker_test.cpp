/*
 * Checks how the camera trails the player's car. Each test starts from the same small scene, a
 * level observer, a car and a camera at the origin, then moves the camera either by calling the
 * seeker's step directly or by starting the pursuit and running frames. The wanted spot is the
 * offset turned with the car: at a yaw of 90 degrees, 10 behind means 10 less in x, so a car at
 * (10, 0, 20) gives (0, 5, 20).
 */
#include "camera/player_car_seeker.h"
#include "fixture/engine_fixture.h"
#include "level/level_state_observer.h"
#include "level/level_state_observer_access.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace Brimvale::Core::GamePlay {

namespace {

class PlayerCarSeekerTest : public Testing::EngineTest {
protected:
    void SetUp() override {
        LoadScene([this] {
            Engine::GameObject::Create("observer").AddComponent<SignalOnlyLevelStateObserver>();
            car = &Engine::GameObject::Create("car").transform();
            car->SetPosition({10, 0, 20});
            car->SetEulerAngles({0, 90, 0}); // heading along +x
            seeker = &Engine::GameObject::Create("camera").AddComponent<PlayerCarSeeker>();
            seeker->m_bias = {0, 5, -10}; // above and behind
            seeker->m_playerTransform = *car;
        });
    }
    void ExpectNear(const glm::vec3& a, const glm::vec3& b, float tolerance = 1e-3f) {
        EXPECT_NEAR(glm::distance(a, b), 0.0f, tolerance) << a.x << " " << a.y << " " << a.z;
    }

    // Both point into the scene, which owns the objects; SetUp fills them anew for each test.
    Engine::Transform* car = nullptr;
    PlayerCarSeeker* seeker = nullptr;
};

TEST_F(PlayerCarSeekerTest, FullSpeedSitsAtTheWantedPoseAndTwoActsAsOne) {
    for (float speed : {1.0f, 2.0f}) {
        // Back to the origin, so the second speed has a gap to close too. Without a cap at 1, a
        // speed of 2 would overshoot to (0, 10, 40).
        seeker->transform().SetPosition({0, 0, 0});
        seeker->m_speedOfSeeking = speed;
        seeker->LookPlayerOnStart();
        ExpectNear(seeker->transform().position(), {0, 5, 20}); // 10 behind a car heading +x
        ExpectNear(seeker->transform().forward(), {1, 0, 0});
        EXPECT_EQ(seeker->transform().parent(), nullptr);
    }
}

TEST_F(PlayerCarSeekerTest, SlowSpeedCoversItsShareOfTheGapPerStep) {
    seeker->m_speedOfSeeking = 0.1f;
    seeker->LookPlayerOnStart();
    // A tenth of the way from the origin is (0, 0.5, 2); a speed of 0 then leaves the camera
    // there.
    ExpectNear(seeker->transform().position(), glm::vec3(0, 5, 20) * 0.1f);
    seeker->m_speedOfSeeking = 0.0f;
    seeker->LookPlayerOnStart();
    ExpectNear(seeker->transform().position(), glm::vec3(0, 5, 20) * 0.1f);
}

TEST_F(PlayerCarSeekerTest, OffsetIsInWorldUnitsWhateverTheCarsScale) {
    // The offset is sqrt(25 + 100), about 11.2 long; if the car's scale were applied to it, the
    // distance would double to about 22.4.
    car->SetLocalScale({2, 2, 2});
    seeker->m_speedOfSeeking = 1.0f;
    seeker->LookPlayerOnStart();
    EXPECT_NEAR(glm::distance(seeker->transform().position(), car->position()),
                glm::length(seeker->m_bias), 1e-3f);
}

TEST_F(PlayerCarSeekerTest, FollowsEveryStepUntilTheLevelEnds) {
    seeker->m_speedOfSeeking = 1.0f;
    Frames(1);
    ExpectNear(seeker->transform().position(), {0, 0, 0}); // idle before the start
    seeker->StartSeeking();
    Frames(1);
    ExpectNear(seeker->transform().position(), {0, 5, 20});
    LevelStateObserverTestAccess::DeclareLevelEnd(*LevelStateObserver::GetInstance());
    // At speed 1 a single further step would drag the camera down to y = -45, so an unchanged
    // position shows that the pursuit has stopped.
    car->SetPosition({10, -50, 20}); // the car falls into a hole
    Frames(3);
    ExpectNear(seeker->transform().position(), {0, 5, 20});
    EXPECT_EQ(Engine::GameObject::Find("camera")->GetComponent<PlayerCarSeeker>(), nullptr);
}

TEST_F(PlayerCarSeekerTest, AbsentCarMakesStepsDoNothing) {
    seeker->m_playerTransform.Reset();
    // Full speed makes a stray step visible at once, whether from the direct call or from the
    // frames.
    seeker->m_speedOfSeeking = 1.0f;
    seeker->StartSeeking();
    seeker->LookPlayerOnStart();
    Frames(2);
    ExpectNear(seeker->transform().position(), {0, 0, 0});
}

} // namespace
} // namespace Brimvale::Core::GamePlay
