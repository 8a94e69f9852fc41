// The cars' wheel pieces: the two-level model's structure the LOD updater relies on, and both
// updaters keeping the views on the wheels of a car that really drives.

#include "car/car_model.h"
#include "car/four_wheel_car.h"
#include "car/four_wheel_car_view_updater.h"
#include "car/four_wheel_car_wheels_lod_updater.h"
#include "level/level_state_observer.h"
#include "platform/physics/physics_fixture.h"
#include "platform/render/renderer.h"
#include "platform/render/scene/camera.h"
#include "platform/render/scene/lod_group.h"
#include "platform/render/scene/mesh_renderer.h"
#include "scenes/pieces/car_views.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Brimvale::Core::GamePlay::BuildCar;
using Brimvale::Core::GamePlay::CarLivery;
using Brimvale::Core::GamePlay::FourWheelCar;
using Brimvale::Core::GamePlay::FourWheelCarViewUpdater;
using Brimvale::Core::GamePlay::FourWheelCarWheelsLODUpdater;
using Brimvale::Core::GamePlay::kWheelNames;
using Brimvale::Core::GamePlay::LevelStateObserver;

// Measures, in every physics step right after the updaters ran (it is set up after them), how
// far the views under "Model" are from their wheels' poses: the updaters read the poses the
// last Bullet step left, so that is where the views must be before the next one moves the car.
class PoseProbe final : public Engine::Behaviour {
public:
    // Keeps a running maximum over both cars and all four wheels, so one bad wheel in one step is
    // enough to fail the test. Only positions are compared; the rotation is fetched because
    // GetWorldPose hands back both.
    void FixedUpdate() override {
        if (!measuring) {
            return;
        }
        for (Engine::GameObject* car : cars) {
            const auto wheels = car->GetComponent<FourWheelCar>()->Wheels();
            for (int i = 0; i < 4; ++i) {
                glm::vec3 position;
                glm::quat rotation;
                wheels[static_cast<size_t>(i)]->GetWorldPose(position, rotation);
                // The path names the full model only, so the views under "ModelLow" are not
                // measured. Each car in the list needs a "Model" child holding all four wheel
                // names, since the result is used directly.
                const Engine::Transform* view =
                    car->transform().Find(std::string("Model/") + kWheelNames[i]);
                worstMetres = std::max(worstMetres, glm::distance(view->position(), position));
            }
        }
        ++steps;
    }
    // Plain pointers to objects the scene holds; they are good only while that scene stays loaded.
    std::vector<Engine::GameObject*> cars;
    bool measuring = false;
    // Starts at zero, which would also pass if nothing were measured; the check on the step count
    // rules that out.
    float worstMetres = 0.0f;
    int steps = 0;
};

class CarViewsTest : public Testing::PhysicsTest {
protected:
    // The renderer joins the physics systems because the detail updater follows the level being
    // drawn.
    CarViewsTest() { systems.Add({.parts = Engine::RunSystems::kRenderer}); }
};

TEST_F(CarViewsTest, TheTwoLevelsHaveABodyFirstAndWheelViewsBesideIt) {
    Engine::LODGroup* group = nullptr;
    LoadScene([&] {
        Engine::GameObject& car = BuildCar("Car", CarLivery::Player, {0, 0.7f, 0});
        group = &Scenes::AddCarDetailLevels(car);
    });
    // Stops the test here on any other count, because the loop and the height check below index
    // levels 0 and 1.
    ASSERT_EQ(group->lodCount(), 2);
    const char* bodies[2] = {"Body", "BodyLow"};
    const char* models[2] = {"Model", "ModelLow"};
    for (int level = 0; level < 2; ++level) {
        SCOPED_TRACE(level);
        const auto& renderers = group->GetLODs()[static_cast<size_t>(level)].renderers;
        ASSERT_FALSE(renderers.empty());
        // The body has to be the first renderer of its level: the driving test below reads the
        // current level as an object named "Body". The wheel views are then looked up through the
        // body's parent, so they must be its siblings.
        const Engine::Transform& body = renderers.front()->transform();
        EXPECT_EQ(body.name(), bodies[level]);
        ASSERT_NE(body.parent(), nullptr);
        EXPECT_EQ(body.parent()->name(), models[level]);
        for (const char* wheel : kWheelNames) {
            EXPECT_NE(body.parent()->Find(wheel), nullptr) << wheel;
        }
    }
    EXPECT_GT(group->GetLODs()[0].screenRelativeTransitionHeight,
              group->GetLODs()[1].screenRelativeTransitionHeight);
    EXPECT_EQ(log.Count(Engine::Log::Level::Error, "LODGroup"), 0);
}

TEST_F(CarViewsTest, BothUpdatersKeepTheViewsOnTheWheelsOfADrivingCar) {
    Engine::GameObject* smooth = nullptr;
    Engine::GameObject* detailed = nullptr;
    Engine::Transform* camera = nullptr;
    PoseProbe* probe = nullptr;
    LoadScene([&] {
        BoxGround(0.0f, {2000, 2, 2000});
        Engine::GameObject::Create("LevelState").AddComponent<LevelStateObserver>();
        smooth = &BuildCar("Smooth", CarLivery::Player, {0, 0.7f, 0});
        Scenes::AddSmoothWheelViews(*smooth, 0.7f);
        detailed = &BuildCar("Detailed", CarLivery::Player, {0, 0.7f, 0});
        Scenes::AddCarDetailLevels(*detailed);
        Scenes::AddDetailLevelWheelViews(*detailed, 0.1f);
        camera = &Engine::GameObject::Create("Camera").transform();
        camera->gameObject().AddComponent<Engine::Camera>();
        probe = &Engine::GameObject::Create("Probe").AddComponent<PoseProbe>();
        probe->cars = {smooth, detailed};
    });
    Frames(1); // the spawn draws
    // Side by side, the camera behind and above them, both driving off.
    smooth->transform().SetPosition({-200, 0.7f, 200});
    // Four metres beside the other car, which puts the camera's target, 2 m along x from the
    // smooth car, halfway between them.
    detailed->transform().SetPosition({-196, 0.7f, 200});
    for (Engine::GameObject* car : {smooth, detailed}) {
        car->GetComponent<FourWheelCar>()->StartRoutine("Accelerate");
    }
    // Taken in the car's own space, so that the car's turning as a whole does not count as wheel
    // spin.
    const glm::quat before = smooth->transform().Find("Model/WheelFrontLeft")->localRotation();
    for (int frame = 0; frame < 100; ++frame) {
        probe->measuring = frame >= 20; // once the first searches have found the drawn level
        const glm::vec3 middle = smooth->transform().position() + glm::vec3(2, 0, 0);
        // Placed anew each frame so that the camera rides along and the detailed car stays at its
        // full model. 12 m up and 10 m back gives a slope of atan(12/10), about 50 degrees, which
        // is the pitch used.
        camera->SetPositionAndRotation(middle + glm::vec3(0, 12, -10),
                                       Engine::Math::EulerToQuat({50, 0, 0}));
        Frames(1);
    }
    // On a standing car the views would match the wheels without any updating, so the car must
    // have got up to speed for the distance check to mean something.
    EXPECT_GT(glm::length(smooth->GetComponent<Engine::Rigidbody>()->velocity()), 10.0f);
    auto* lod = detailed->GetComponent<FourWheelCarWheelsLODUpdater>();
    ASSERT_NE(lod, nullptr);
    ASSERT_TRUE(lod->currentLOD().IsPresent());
    EXPECT_EQ(lod->currentLOD()->name(), "Body") << "close by: the full model";
    // Frames 20 to 99 are measured, with one physics step in each: 100 - 20 = 80.
    EXPECT_EQ(probe->steps, 80);
    EXPECT_LT(probe->worstMetres, 1e-3f);
    const glm::quat after = smooth->transform().Find("Model/WheelFrontLeft")->localRotation();
    // The inverse of the first rotation times the second is the turn between the two. It compares
    // two snapshots and does not add up whole turns.
    EXPECT_GT(glm::degrees(glm::angle(glm::inverse(before) * after)), 1.0f) << "the wheel spins";
}

TEST_F(CarViewsTest, AMissingViewIsReported) {
    LoadScene([&] {
        Engine::GameObject& car = BuildCar("Car", CarLivery::Player, {0, 0.7f, 0});
        // Comes before the updater is added, so that the updater meets a car with three views. No
        // frame is run after the load, so the error must be logged by the time LoadScene returns,
        // and once only.
        Engine::Destroy(car.transform().Find("Model/WheelRearLeft")->gameObject());
        Scenes::AddSmoothWheelViews(car, 1.0f);
    });
    EXPECT_EQ(ErrorsContaining("has no wheel view WheelRearLeft"), 1);
}

} // namespace
