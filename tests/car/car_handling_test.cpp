// The car as a player wants it: after the start burst it cruises at 15 to 25 m/s, full steering
// lock at that speed turns a circle of at most 25 m across without rolling over, and braking
// stops it within a few metres. These hold the values of CarSettings to their reasons.

#include "car/car_model.h"
#include "car/four_wheel_car.h"
#include "platform/physics/physics_fixture.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using Brimvale::Core::GamePlay::BuildCar;
using Brimvale::Core::GamePlay::CarLivery;
using Brimvale::Core::GamePlay::FourWheelCar;

class CarHandlingTest : public Testing::PhysicsTest {
protected:
    void SetUp() override {
        LoadScene([&] {
            // A mesh ground around the spawn area, wide enough to drive on for a while.
            Engine::GameObject& ground = MeshGround(GridMesh(100, 20.0f));
            ground.transform().SetPosition({-200.0f, 0.0f, 200.0f});
            car = BuildCar("Player", CarLivery::Player, {0, 0.7f, 0}).GetComponent<FourWheelCar>();
        });
        Frames(1);
        body = car->gameObject().GetComponent<Engine::Rigidbody>();
        car->StartRoutine("Accelerate");
    }
    float ForwardSpeed() const { return glm::dot(body->velocity(), car->transform().forward()); }

    FourWheelCar* car = nullptr;
    Engine::Rigidbody* body = nullptr;
};

TEST_F(CarHandlingTest, CruisesBetween15And25MetresPerSecondAfterTheBurst) {
    Seconds(1.5);
    const float afterBurst = ForwardSpeed();
    EXPECT_GT(afterBurst, 10.0f) << "the burst gives a quick start";
    Seconds(8.5);
    const float cruise = ForwardSpeed();
    Seconds(2.0);
    EXPECT_NEAR(ForwardSpeed(), cruise, 0.3f) << "settled";
    EXPECT_GE(cruise, 15.0f);
    EXPECT_LE(cruise, 25.0f);
}

TEST_F(CarHandlingTest, FullLockAtCruiseTurnsATightCircleWithoutRollingOver) {
    Seconds(10.0);
    ASSERT_GT(ForwardSpeed(), 15.0f);
    for (float lock : {1.0f, -1.0f}) {
        float lowestUp = 1.0f;
        glm::vec3 low(1e9f), high(-1e9f);
        for (int frame = 0; frame < 600; ++frame) {
            // Far past the limit: the wheels sit at full lock.
            car->RotateInRightLeftDirection(lock * 10.0f, 1.0f);
            Frames(1);
            lowestUp = std::min(lowestUp, car->transform().up().y);
            if (frame >= 300) { // the circle once it has settled
                low = glm::min(low, car->transform().position());
                high = glm::max(high, car->transform().position());
            }
        }
        const glm::vec3 extent = high - low;
        EXPECT_LE(std::max(extent.x, extent.z), 25.0f) << "lock " << lock;
        EXPECT_GT(std::max(extent.x, extent.z), 3.0f) << "it still drives round, lock " << lock;
        EXPECT_GT(lowestUp, 0.85f) << "never rolls over, lock " << lock;
        car->GoForward();
        Seconds(4.0);
    }
}

TEST_F(CarHandlingTest, BrakingAtCruiseStopsWithinAFewMetres) {
    Seconds(10.0);
    const glm::vec3 from = car->transform().position();
    car->Stop();
    Seconds(4.0);
    EXPECT_LT(glm::length(body->velocity()), 0.05f);
    EXPECT_LT(glm::length(car->transform().position() - from), 4.0f);
    EXPECT_GT(car->transform().up().y, 0.99f);
}

} // namespace
