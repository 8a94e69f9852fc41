// The Drive sandbox as the app runs it: the car sets off at once, a drag steers it, and the
// figures for --stats are there every frame.

#include "car/four_wheel_car.h"
#include "input/one_touch_observer.h"
#include "level/level_state_observer.h"
#include "platform/input/input.h"
#include "platform/physics/physics_fixture.h"
#include "scenes/drive/drive_scene.h"

#include <gtest/gtest.h>

namespace {

using Brimvale::Core::GamePlay::FourWheelCar;

class DriveSceneTest : public Testing::PhysicsTest {
protected:
    void SetUp() override {
        Brimvale::Core::UserInput::OneTouchObserver::ResetForNewProcess();
        Brimvale::Core::GamePlay::LevelStateObserver::ResetForNewProcess();
        Engine::Screen::SetSize(540, 960);
        LoadScene(Scenes::BuildDrive, Scenes::kDriveSceneName);
    }
    void TearDown() override {
        Engine::Input::SetFrame({});
        PhysicsTest::TearDown();
    }
    void Touch(Engine::TouchPhase phase, float x) {
        Engine::Input::SetFrame({Engine::Touch{1, {x, 400}, phase}});
        runtime.Frame(0.02);
    }
};

TEST_F(DriveSceneTest, TheCarSetsOffAtOnceAndADragSteersIt) {
    Seconds(6.0);
    auto* car = Engine::FindObjectOfType<FourWheelCar>();
    ASSERT_NE(car, nullptr);
    EXPECT_GT(Engine::Stats::Get("car_speed"), 12.0) << "Accelerate ran from the start";
    EXPECT_EQ(Engine::Stats::Get("car_x"), car->transform().position().x);
    EXPECT_EQ(Engine::Stats::Get("car_z"), car->transform().position().z);
    const glm::vec3 heading = car->transform().forward();

    Touch(Engine::TouchPhase::Began, 100);
    Touch(Engine::TouchPhase::Moved, 300); // 37 % of the width to the right
    for (int frame = 0; frame < 50; ++frame) {
        Touch(Engine::TouchPhase::Stationary, 300);
    }
    const glm::vec3 turned = car->transform().forward();
    EXPECT_GT(Engine::Math::SignedAngle(heading, turned, {0, 1, 0}), 20.0f) << "turned right";
    Touch(Engine::TouchPhase::Ended, 300);
    Engine::Input::SetFrame({});
    Seconds(2.0);
    EXPECT_NEAR(car->LeftWheel()->steerAngle(), 0.0f, 0.5f) << "the lift straightened it";
    EXPECT_EQ(Engine::Stats::Get("nan_seen"), 0.0);
}

TEST_F(DriveSceneTest, BoxesWaitAheadOfTheCarOnTheGround) {
    Frames(2);
    auto* car = Engine::FindObjectOfType<FourWheelCar>();
    ASSERT_NE(car, nullptr);
    int boxes = 0;
    for (auto* body : Engine::FindObjectsOfType<Engine::Rigidbody>()) {
        if (body->name().rfind("Box", 0) != 0) {
            continue;
        }
        ++boxes;
        const glm::vec3 toBox = body->transform().position() - car->transform().position();
        EXPECT_GT(glm::dot(toBox, car->transform().forward()), 20.0f) << body->name();
        EXPECT_NEAR(body->transform().position().y, 0.6f, 0.05f) << body->name();
    }
    EXPECT_EQ(boxes, 6);
}

} // namespace
