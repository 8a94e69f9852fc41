// End to end: the game's car, steered by a scripted one-finger drag through the touch observer
// and the car interactor, draws a loop round a loose box with the trail under it; the loop cuts
// a hole and the box goes down it.

#include "car/car_model.h"
#include "car/four_wheel_car.h"
#include "input/four_wheel_car_interactor.h"
#include "input/one_touch_observer.h"
#include "level/level_state_observer_access.h"
#include "plane/trail_fixture.h"
#include "plane/trail_settings.h"
#include "platform/input/input.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace Brimvale::Core::GamePlay {

namespace {

using glm::vec2;
using glm::vec3;
using UserInput::FourWheelCarInteractor;
using UserInput::OneTouchObserver;

constexpr int kFinger = 3;
constexpr float kPressX = 270.0f; // the middle of a 540 px wide screen

// The heading in degrees, clockwise from +z seen from above: 90 is east.
float Heading(const Engine::Transform& car) {
    const vec3 forward = car.forward();
    return std::atan2(forward.x, forward.z) * 57.29578f;
}

class TrailDriveTest : public Testing::TrailTest {
protected:
    void SetUp() override { Engine::Screen::SetSize(540, 960); }
    void TearDown() override {
        Engine::Input::SetFrame({});
        TrailTest::TearDown();
    }
    // One frame with the finger in this phase at this x (or no finger).
    void Touch(Engine::TouchPhase phase, float x) {
        Engine::Input::SetFrame({Engine::Touch{kFinger, {x, 400.0f}, phase}});
        Frames(1);
    }
    void NoTouch() {
        Engine::Input::SetFrame({});
        Frames(1);
    }
};

TEST_F(TrailDriveTest, ADragRoundALooseBoxCutsAHoleThatSwallowsIt) {
    TrailSettings settings;
    FourWheelCar* car = nullptr;
    DestructingTrail* trail = nullptr;
    LoadScene([&] {
        // Where the game's cars take their random spots, with room to drive.
        AddPlane(Testing::Grid(210, 230, settings.planeVertexSpacing, {-420.0f, 0.0f}),
                 settings.holesDepth);
        Engine::GameObject::Create("Level").AddComponent<SignalOnlyLevelStateObserver>();
        Engine::GameObject::Create("Touches").AddComponent<OneTouchObserver>();
        Engine::GameObject& carObject = BuildCar("Player", CarLivery::Player, {-200, 0.7f, 100});
        // Heading 30 degrees off +z: a run straight along z could never be crossed, as the
        // trail's crossing test looks at x ranges only.
        carObject.transform().SetEulerAngles({0.0f, 30.0f, 0.0f});
        car = carObject.GetComponent<FourWheelCar>();
        trail =
            BuildDestructingTrail(carObject.transform(), settings).GetComponent<DestructingTrail>();
        auto& interactor =
            Engine::GameObject::Create("Interactor").AddComponent<FourWheelCarInteractor>();
        interactor.m_carToInteractWith = car;
        interactor.m_intensityOfCarInteracting = 2.5f; // a drag of 40 % of the width: full lock
        interactor.m_weaknessOfCarInteracting = 1.0f;
    });
    NoTouch(); // the car takes its spot
    car->StartRoutine("Accelerate");
    int holes = 0;
    trail->OnBlackHoleMake.Add([&](BlackHole&, const std::vector<vec2>&) { ++holes; });

    // Straight on for 3 s: the trail starts after 1 s and lays a run of some 30 m.
    for (int i = 0; i < 150; ++i) {
        NoTouch();
    }
    ASSERT_TRUE(trail->isStarted());
    const float startHeading = Heading(car->transform());
    const vec3 turnStart = car->transform().position();

    // Hold a drag to the right until the car has turned 240 degrees, so that it heads back
    // across its first run well before the turn began; on the way, when it faces back, put a
    // box at the middle of the turn.
    Touch(Engine::TouchPhase::Began, kPressX);
    Touch(Engine::TouchPhase::Moved, kPressX + 0.4f * 540.0f);
    Engine::Rigidbody* box = nullptr;
    float turned = 0.0f;
    float lastHeading = startHeading;
    for (int i = 0; i < 500 && turned < 240.0f; ++i) {
        Touch(Engine::TouchPhase::Stationary, kPressX + 0.4f * 540.0f);
        const float heading = Heading(car->transform());
        turned += std::remainder(heading - lastHeading, 360.0f);
        lastHeading = heading;
        if (box == nullptr && turned >= 180.0f) {
            auto& object = Engine::GameObject::Create("Box");
            const vec3 middle = 0.5f * (turnStart + car->transform().position());
            object.transform().SetPosition({middle.x, 0.6f, middle.z});
            object.AddComponent<Engine::BoxCollider>().SetSize(vec3(1.2f));
            box = &object.AddComponent<Engine::Rigidbody>();
            box->SetMass(60.0f);
        }
    }
    ASSERT_GE(turned, 240.0f);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(holes, 0);

    // Let go: the car runs straight back across its first run and closes the loop.
    Touch(Engine::TouchPhase::Ended, kPressX + 0.4f * 540.0f);
    int framesToTheCut = 0;
    for (; framesToTheCut < 200 && holes == 0; ++framesToTheCut) {
        NoTouch();
    }
    ASSERT_EQ(holes, 1) << "no loop closed";
    EXPECT_EQ(Engine::Stats::Get("holes_cut"), 1.0);

    Seconds(3.0);
    EXPECT_LT(box->position().y, -20.0f);
    EXPECT_LT(box->transform().localScale().x, 0.1f);
    // The car drove on, out of the loop, and is still on the plane.
    EXPECT_GT(car->transform().position().y, 0.0f);
    EXPECT_EQ(world.nonFiniteResets(), 0);
}

} // namespace
} // namespace Brimvale::Core::GamePlay
