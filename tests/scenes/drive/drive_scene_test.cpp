// The Drive sandbox as the app runs it: the car sets off at once, a drag steers it, the figures
// for --stats are there every frame, both cars' wheel views ride on their wheels, and a test
// hole opens ahead of the car on the space key or by the clock.

#include "car/four_wheel_car.h"
#include "car/four_wheel_car_view_updater.h"
#include "car/four_wheel_car_wheels_lod_updater.h"
#include "input/one_touch_observer.h"
#include "level/level_state_observer.h"
#include "plane/plane_of_car_travelling_destructor.h"
#include "platform/input/input.h"
#include "platform/physics/physics_fixture.h"
#include "platform/render/renderer.h"
#include "platform/render/scene/lod_group.h"
#include "platform/render/scene/mesh_renderer.h"
#include "scenes/drive/drive_scene.h"

#include <gtest/gtest.h>

namespace {

using Brimvale::Core::GamePlay::FourWheelCar;
using Brimvale::Core::GamePlay::PlaneOfCarTravellingDestructor;

// Runs the Drive scene in fixed 0.02 s frames, feeds it made-up touches and keys, and judges the
// result by the published figures, the objects' transforms and rays cast at the ground. SetUp
// loads the scene before each test body, so a setting the scene must see while it is being built
// needs a second load. The renderer part is added in the constructor because visibility and the
// current level of detail are checked too. Input and the hole interval are set through calls
// outside the fixture's own members, so TearDown puts them back before it shuts the runtime down.
class DriveSceneTest : public Testing::PhysicsTest {
protected:
    // Culling and levels of detail as the app computes them, without GL.
    DriveSceneTest() { systems.Add({.parts = Engine::RunSystems::kRenderer}); }
    void SetUp() override {
        // The size is set before the scene is built; the steering test's drag is measured as a
        // share of this 540 pixel width.
        Engine::Screen::SetSize(540, 960);
        LoadScene(Scenes::BuildDrive, Scenes::kDriveSceneName);
    }
    void TearDown() override {
        Engine::Input::SetFrame({});
        Scenes::SetTestHoleInterval(0.0);
        runtime.Shutdown();
    }
    static Engine::GameObject& Car(const char* name) {
        Engine::GameObject* car = Engine::GameObject::Find(name);
        EXPECT_NE(car, nullptr) << name;
        return *car;
    }
    // Height of the plane under (x, z); -1000 where a ray down finds nothing.
    static float GroundAt(float x, float z) {
        Engine::RaycastHit hit;
        // The ray starts at height 5 and reaches down to -95, so it finds both the ground at 0 and
        // the pit floor at -20, and -1000 can't be mistaken for a hit. The layer mask keeps cars
        // and boxes from counting as ground.
        if (!Engine::Physics::Raycast({x, 5.0f, z}, {0, -1, 0}, 100.0f,
                                      Engine::Layers::GetMask({"Plane"}), hit)) {
            return -1000.0f;
        }
        return hit.point.y;
    }

    // Sets the state of finger 1 and runs one frame with it. The state stays set afterwards, so a
    // test that goes on without a finger has to clear the input itself.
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
    // Compared exactly: the figures must come from the car's position in this same frame, not from
    // an earlier one.
    EXPECT_EQ(Engine::Stats::Get("car_x"), car->transform().position().x);
    EXPECT_EQ(Engine::Stats::Get("car_z"), car->transform().position().z);
    const glm::vec3 heading = car->transform().forward();

    Touch(Engine::TouchPhase::Began, 100);
    Touch(Engine::TouchPhase::Moved, 300); // 37 % of the width to the right
    // Holds the finger still for 50 * 0.02 = 1 s, so the steering has time to turn the car.
    for (int frame = 0; frame < 50; ++frame) {
        Touch(Engine::TouchPhase::Stationary, 300);
    }
    const glm::vec3 turned = car->transform().forward();
    // The angle is signed about the up axis, so a turn to the left would be negative and fail,
    // however large it was.
    EXPECT_GT(Engine::Math::SignedAngle(heading, turned, {0, 1, 0}), 20.0f) << "turned right";
    Touch(Engine::TouchPhase::Ended, 300);
    // Without this the ended touch would be presented again in every frame of the next two
    // seconds.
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
        // The search returns every rigid body in the scene; rfind from position 0 is a prefix test
        // that keeps only names starting with Box.
        if (body->name().rfind("Box", 0) != 0) {
            continue;
        }
        ++boxes;
        const glm::vec3 toBox = body->transform().position() - car->transform().position();
        // The dot product with the heading measures the distance ahead only, so a box far to one
        // side but level with the car would not pass.
        EXPECT_GT(glm::dot(toBox, car->transform().forward()), 20.0f) << body->name();
        EXPECT_NEAR(body->transform().position().y, 0.6f, 0.05f) << body->name();
    }
    // The count also guards the loop, which would pass without checking anything if no box were
    // found.
    EXPECT_EQ(boxes, 6);
}

TEST_F(DriveSceneTest, BothCarsDriveOnThePlaneInViewWithTheirWheelViews) {
    Seconds(1.5);
    ASSERT_TRUE(PlaneOfCarTravellingDestructor::GetInstance().IsPresent());
    Engine::GameObject& player = Car("PlayerCar");
    Engine::GameObject& detailed = Car("DetailCar");
    EXPECT_NE(player.GetComponent<Brimvale::Core::GamePlay::FourWheelCarViewUpdater>(), nullptr);
    auto* lod = detailed.GetComponent<Brimvale::Core::GamePlay::FourWheelCarWheelsLODUpdater>();
    ASSERT_NE(lod, nullptr);
    ASSERT_NE(detailed.GetComponent<Engine::LODGroup>(), nullptr);
    EXPECT_EQ(detailed.GetComponent<Engine::LODGroup>()->lodCount(), 2);

    // Beside each other, both on the plane and both drawn by the camera behind them.
    const glm::vec3 toDetailed = detailed.transform().position() - player.transform().position();
    // A negative share along the player's right axis means left, here by at least 3 units. The
    // length check below then keeps the cars close together.
    EXPECT_LT(glm::dot(toDetailed, player.transform().right()), -3.0f) << "to the left";
    EXPECT_LT(glm::length(toDetailed), 12.0f);
    for (Engine::GameObject* car : {&player, &detailed}) {
        EXPECT_NEAR(car->transform().position().y, 0.45f, 0.2f) << car->name();
        EXPECT_TRUE(car->transform()
                        .Find("Model/Body")
                        ->gameObject()
                        .GetComponent<Engine::MeshRenderer>()
                        ->isVisible())
            << car->name();
    }
    // The level is an optional reference, so its presence is asserted before its name is read.
    ASSERT_TRUE(lod->currentLOD().IsPresent());
    EXPECT_EQ(lod->currentLOD()->name(), "Body");
    for (Engine::GameObject* car : {&player, &detailed}) {
        const auto wheels = car->GetComponent<FourWheelCar>()->Wheels();
        for (const auto& wheel : wheels) {
            glm::vec3 position;
            glm::quat rotation;
            wheel->GetWorldPose(position, rotation);
            // Views are looked up by the wheel's own name under Model, so renaming a wheel without
            // its view breaks this lookup.
            const Engine::Transform* view = car->transform().Find("Model/" + wheel->name());
            // The views took the poses before the last Bullet step moved the car a little.
            EXPECT_LT(glm::distance(view->position(), position), 0.1f)
                << car->name() << " " << wheel->name();
        }
    }
    EXPECT_EQ(log.Count(Engine::Log::Level::Error, ""), 0);
}

TEST_F(DriveSceneTest, TheSpaceKeyCutsAHoleAheadThatTheCarFallsInto) {
    Seconds(1.0);
    Engine::GameObject& player = Car("PlayerCar");
    // Both points are taken before the key is pressed. The car moves on in the meantime, but the
    // rays must test the places where it stood and where the hole was due.
    const glm::vec3 at = player.transform().position();
    const glm::vec3 ahead = at + player.transform().forward() * 16.0f;
    EXPECT_EQ(Engine::Stats::Get("holes_cut"), 0.0);
    EXPECT_NEAR(GroundAt(ahead.x, ahead.z), 0.0f, 1e-3f);

    // The key is down for a single frame and then cleared, so one press gives exactly one hole.
    Engine::Input::SetFrame({}, {Engine::Key::Space});
    runtime.Frame(0.02);
    Engine::Input::SetFrame({});
    EXPECT_EQ(Engine::Stats::Get("holes_cut"), 1.0);
    // The hole is counted in the frame of the key press, but the ray is cast only after one more
    // frame.
    runtime.Frame(0.02);
    EXPECT_NEAR(GroundAt(ahead.x, ahead.z), -20.0f, 1e-2f) << "a 20 m pit ahead";
    EXPECT_NEAR(GroundAt(at.x, at.z), 0.0f, 1e-3f) << "under the car the ground stays";

    // Long enough for the car to cover the 16 units to the test point and drop more than 5 below
    // the ground.
    Seconds(2.5);
    EXPECT_LT(player.transform().position().y, -5.0f) << "the car drove into the pit";
    EXPECT_EQ(Engine::Stats::Get("nan_seen"), 0.0);
}

TEST_F(DriveSceneTest, WithAnIntervalTheSceneCutsHolesByItself) {
    // SetUp has already built the scene without this interval, so it is set first and the scene is
    // then loaded again.
    Scenes::SetTestHoleInterval(0.5);
    LoadScene(Scenes::BuildDrive, Scenes::kDriveSceneName);
    Seconds(0.45);
    EXPECT_EQ(Engine::Stats::Get("holes_cut"), 0.0) << "the first after one interval";
    // This makes 1.1 s in all: holes fall due at 0.5 s and 1.0 s, and the third not before 1.5 s.
    Seconds(0.65);
    EXPECT_EQ(Engine::Stats::Get("holes_cut"), 2.0);
}

} // namespace

namespace {

// The level's observer ends a scene without police at its first check and the interactor then
// brakes the car: the far police car keeps the sandbox running.
TEST_F(DriveSceneTest, TheObserverKeepsTheSandboxRunningWithItsFarPoliceCar) {
    Seconds(4.0);
    auto observer = Brimvale::Core::GamePlay::LevelStateObserver::GetInstance();
    ASSERT_TRUE(observer.IsPresent());
    EXPECT_FALSE(observer->IsPoliceDead());
    auto* car = Engine::FindObjectOfType<FourWheelCar>();
    ASSERT_NE(car, nullptr);
    EXPECT_TRUE(car->enabled());
    Engine::GameObject* keeper = Engine::GameObject::Find("KeeperPolice");
    ASSERT_NE(keeper, nullptr);
    // The police car has to be present for the observer but too far away to take part in the
    // drive.
    EXPECT_GT(glm::distance(keeper->transform().position(), car->transform().position()), 300.0f);
}

} // namespace
