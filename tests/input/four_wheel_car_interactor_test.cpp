// The car interactor: a finger's horizontal drag steers the player's car, a lift straightens it,
// and the end of the level (or the car's loss) lets go of everything exactly once.

#include "car/car_model.h"
#include "car/four_wheel_car.h"
#include "input/four_wheel_car_interactor.h"
#include "input/one_touch_observer.h"
#include "level/level_state_observer.h"
#include "level/level_state_observer_access.h"
#include "platform/input/input.h"
#include "platform/physics/physics_fixture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using Brimvale::Core::GamePlay::BuildCar;
using Brimvale::Core::GamePlay::CarLivery;
using Brimvale::Core::GamePlay::CarSettings;
using Brimvale::Core::GamePlay::FourWheelCar;
using Brimvale::Core::GamePlay::LevelStateObserver;
using Brimvale::Core::UserInput::FourWheelCarInteractor;
using Brimvale::Core::UserInput::OneTouchObserver;
using Engine::Touch;
using Engine::TouchPhase;

// Builds a small level with a touch observer, a level observer, one car and the interactor under
// test, then feeds it touches frame by frame and reads the result off the left wheel. Load sets
// car and interactor, so Steer works only after it; the test without a car builds its own scene.
class FourWheelCarInteractorTest : public Testing::PhysicsTest {
protected:
    // The width of 540 is the divisor behind the expected angles: a drag of 540 pixels is one full
    // width, 270 is half.
    void SetUp() override { Engine::Screen::SetSize(540, 960); }
    void TearDown() override {
        // Touches are static state outside the scene, so the last finger is cleared here before
        // the next test can see it.
        Engine::Input::SetFrame({});
        PhysicsTest::TearDown();
    }

    void Load(float gain, float weakness, float steerLimit = 50.0f) {
        LoadScene([&] {
            Engine::GameObject& ground = BoxGround(0.0f, {800, 2, 800});
            ground.transform().SetPosition({-200.0f, -1.0f, 200.0f});
            Engine::GameObject::Create("Input").AddComponent<OneTouchObserver>();
            Engine::GameObject::Create("Level")
                .AddComponent<Brimvale::Core::GamePlay::SignalOnlyLevelStateObserver>();
            CarSettings settings;
            // The limit is symmetric, and its default of 50 lies above the 45 degrees of a
            // full-width drag, so in the table below only the case with gain 10 reaches it.
            settings.minSteerAngle = -steerLimit;
            settings.maxSteerAngle = steerLimit;
            car = BuildCar("Player", CarLivery::Player, {0, 0.7f, 0}, settings)
                      .GetComponent<FourWheelCar>();
            interactor =
                &Engine::GameObject::Create("Interactor").AddComponent<FourWheelCarInteractor>();
            // The car has to be set before the first frame runs: an interactor without one removes
            // itself at its first step.
            interactor->m_carToInteractWith = car;
            interactor->m_intensityOfCarInteracting = gain;
            interactor->m_weaknessOfCarInteracting = weakness;
        });
        // After this frame the interactor is subscribed to the touch events, so subscriber counts
        // read after Load include it.
        Frames(1);
    }

    // One frame with these touches.
    void Touches(std::vector<Touch> touches) {
        Engine::Input::SetFrame(std::move(touches));
        runtime.Frame(0.02);
    }
    // The finger id is fixed at 7, so successive calls describe one and the same touch; a test
    // that needs a second finger builds it by hand with another id.
    static Touch T(TouchPhase phase, float x) { return {7, {x, 300}, phase}; }
    float Steer() const { return car->LeftWheel()->steerAngle(); }
    // Input 0 aims along the heading of the step before; a car settling on its springs yaws by
    // hundredths of a degree meanwhile.
    static constexpr float kStraight = 0.2f;

    FourWheelCar* car = nullptr;
    // Held as a Ref because the interactor destroys itself in several tests, and IsAbsent can
    // still be asked afterwards.
    Engine::Ref<FourWheelCarInteractor> interactor;
};

TEST_F(FourWheelCarInteractorTest, DragOverTheScreenSteersByItsShareOfTheWidth) {
    struct Case {
        const char* why;
        float gain, weakness, fromX, toX, expected;
    };
    // The expected angle is atan(gain * drag / width / weakness), cut at the steer limit. From 100
    // to 370 with gain 2: 270 / 540 * 2 = 1, so 45 degrees. From 540 to 270: -0.5, so -26.565.
    // Weakness 4 over the full width: atan(1 / 4) = 14.036. Gain 10: atan(10) is about 84.3, cut
    // to 50.
    const Case cases[] = {
        {"full width right, gain 1, weakness 1: input 1, 45 degrees", 1, 1, 0, 540, 45.0f},
        {"half width with gain 2 is input 1 too", 2, 1, 100, 370, 45.0f},
        {"to the left is negative", 1, 1, 540, 270, -26.565f},
        {"a larger weakness steers gently", 1, 4, 0, 540, 14.036f},
        {"beyond the car's limit it stops at the limit", 10, 1, 0, 540, 50.0f},
        {"gain 0 never steers", 0, 1, 0, 540, 0.0f},
    };
    for (const Case& c : cases) {
        // A new scene for each case, so that no heading or wheel angle carries over from the case
        // before.
        Load(c.gain, c.weakness);
        Touches({T(TouchPhase::Began, c.fromX)});
        Touches({T(TouchPhase::Moved, c.toX)});
        Touches({T(TouchPhase::Stationary, c.toX)}); // the car steers in the next step
        EXPECT_NEAR(Steer(), c.expected, 0.05f) << c.why;
        // The finger rests while the car's heading keeps changing; the wheel must hold its angle
        // to the car rather than drift back as the car comes round.
        Touches({T(TouchPhase::Stationary, c.toX)});
        Frames(10, 0.02);
        EXPECT_NEAR(Steer(), c.expected, 0.05f) << "held still, still turning: " << c.why;
    }
}

// The input follows the distance from where the finger began, not its latest movement. From 200 to
// 470 is half the width, atan(0.5) = 26.565 degrees, and back at 200 the distance is 0 again.
TEST_F(FourWheelCarInteractorTest, DraggingBackToTheStartStraightensWithoutLifting) {
    Load(1, 1);
    Touches({T(TouchPhase::Began, 200)});
    Touches({T(TouchPhase::Moved, 470)});
    Touches({T(TouchPhase::Stationary, 470)});
    ASSERT_NEAR(Steer(), 26.565f, 0.05f);
    Touches({T(TouchPhase::Moved, 200)});
    Touches({T(TouchPhase::Stationary, 200)});
    EXPECT_NEAR(Steer(), 0.0f, kStraight);
    // A second finger meanwhile changes nothing: only the observed one counts.
    Touches({T(TouchPhase::Stationary, 200), Touch{9, {500, 300}, TouchPhase::Began}});
    // Were this finger followed from its own start, 490 pixels to the left would give atan(-490 /
    // 540), about -42 degrees, far outside the tolerance.
    Touches({T(TouchPhase::Stationary, 200), Touch{9, {10, 300}, TouchPhase::Moved}});
    Touches({T(TouchPhase::Stationary, 200), Touch{9, {10, 300}, TouchPhase::Stationary}});
    EXPECT_NEAR(Steer(), 0.0f, kStraight);
}

// The tap is repeated to show that nothing is left over from one touch to the next. Each begins
// and ends at 300, so its drag is 0.
TEST_F(FourWheelCarInteractorTest, ATapNeverSteersAndALiftStraightens) {
    Load(1, 1);
    for (int frame = 0; frame < 3; ++frame) {
        Touches({T(TouchPhase::Began, 300)});
        EXPECT_NEAR(Steer(), 0.0f, kStraight);
        Touches({T(TouchPhase::Ended, 300)});
        EXPECT_NEAR(Steer(), 0.0f, kStraight);
        Touches({});
        EXPECT_NEAR(Steer(), 0.0f, kStraight);
    }
    Touches({T(TouchPhase::Began, 0)});
    Touches({T(TouchPhase::Moved, 540)});
    Touches({T(TouchPhase::Stationary, 540)});
    ASSERT_NEAR(Steer(), 45.0f, 0.05f);
    Touches({T(TouchPhase::Ended, 540)});
    // The empty frame gives the car its next step, in which the lift reaches the wheel.
    Touches({});
    EXPECT_NEAR(Steer(), 0.0f, kStraight) << "the lift sends the car forward";
    Frames(5);
    EXPECT_NEAR(Steer(), 0.0f, kStraight) << "and input 0 keeps it straight";
}

TEST_F(FourWheelCarInteractorTest, LevelEndLetsGoOfTheTouchesBrakesTheCarAndRemovesItself) {
    Load(1, 1);
    Engine::Ref<OneTouchObserver> touches = OneTouchObserver::GetInstance();
    // These counts already include the interactor, so letting go must lower each by exactly one.
    const int news = touches->OnNewTouch.SubscriberCount();
    const int moves = touches->OnTouchMove.SubscriberCount();
    const int ends = touches->OnTouchEnd.SubscriberCount();
    Touches({T(TouchPhase::Began, 0)});
    Touches({T(TouchPhase::Moved, 540)});

    // No frame runs between the raise and the checks below, so the handler has to unsubscribe,
    // stop the car and remove the interactor within this call.
    LevelStateObserver::GetInstance()->OnLevelEnd.Raise();
    EXPECT_TRUE(interactor.IsAbsent()) << "it destroyed itself";
    EXPECT_EQ(touches->OnNewTouch.SubscriberCount(), news - 1);
    EXPECT_EQ(touches->OnTouchMove.SubscriberCount(), moves - 1);
    EXPECT_EQ(touches->OnTouchEnd.SubscriberCount(), ends - 1);
    EXPECT_FALSE(car->enabled()) << "the car was stopped";
    for (const auto& wheel : car->Wheels()) {
        EXPECT_EQ(wheel->brakeTorque(), Engine::Math::MaxFloat);
    }
    // Compared with the angle at the stop rather than with 0, as stopping need not straighten the
    // wheels. The finger then returns to its start, which would straighten them if the touches
    // still arrived.
    const float steer = Steer();
    Touches({T(TouchPhase::Moved, 0)});
    Touches({T(TouchPhase::Stationary, 0)});
    EXPECT_EQ(Steer(), steer) << "touches no longer reach the car";

    LevelStateObserver::GetInstance()->OnLevelEnd.Raise(); // twice: nothing more happens
    EXPECT_EQ(ErrorsContaining(""), 0);
}

// The other way to end: the car vanishes without a level end, and the interactor must notice by
// itself at a step, unsubscribe and go.
TEST_F(FourWheelCarInteractorTest, CarDestroyedStopsTheInteractorAtTheNextStepWithoutStop) {
    Load(1, 1);
    Engine::Ref<OneTouchObserver> touches = OneTouchObserver::GetInstance();
    const int moves = touches->OnTouchMove.SubscriberCount();
    Engine::WheelCollider* wheel = car->LeftWheel().Raw();
    auto* body = car->gameObject().GetComponent<Engine::Rigidbody>();
    const float mass = body->mass();
    Touches({T(TouchPhase::Began, 0)});

    Engine::Destroy(car->gameObject()); // the zone of death
    Touches({T(TouchPhase::Ended, 0)}); // a lift before the next step: no harm
    Frames(1);
    EXPECT_TRUE(interactor.IsAbsent());
    EXPECT_EQ(touches->OnTouchMove.SubscriberCount(), moves - 1);
    // A stopped car has MaxFloat here, as the level end test checks, so 0 tells the two endings
    // apart.
    EXPECT_EQ(wheel->brakeTorque(), 0.0f) << "Stop was not called on the lost car";
    EXPECT_EQ(body->mass(), mass);

    // The level then ends: StopInteracting does not run a second time.
    LevelStateObserver::GetInstance()->OnLevelEnd.Raise();
    Frames(2);
    EXPECT_EQ(ErrorsContaining(""), 0);
}

TEST_F(FourWheelCarInteractorTest, NoCarAtAllStopsAtTheFirstStep) {
    LoadScene([&] {
        Engine::GameObject::Create("Input").AddComponent<OneTouchObserver>();
        interactor =
            &Engine::GameObject::Create("Interactor").AddComponent<FourWheelCarInteractor>();
    });
    // Loading alone does not remove it; that waits for the first step.
    EXPECT_TRUE(interactor.IsPresent());
    EXPECT_TRUE(interactor->AttachedFourWheelCarTransform().IsAbsent());
    Frames(1);
    EXPECT_TRUE(interactor.IsAbsent());
}

TEST_F(FourWheelCarInteractorTest, AttachedTransformFollowsTheCarFieldAndValidationClampsTheGain) {
    Load(-3, 1);
    EXPECT_EQ(interactor->m_intensityOfCarInteracting, 0.0f) << "a negative gain becomes 0";
    EXPECT_EQ(interactor->AttachedFourWheelCarTransform().Raw(), &car->transform());
    FourWheelCar* other =
        BuildCar("Other", CarLivery::Player, {5, 0.7f, 0}).GetComponent<FourWheelCar>();
    // Only the field changes and no frame runs, so a transform remembered from the first car would
    // fail the next check.
    interactor->m_carToInteractWith = other;
    EXPECT_EQ(interactor->AttachedFourWheelCarTransform().Raw(), &other->transform())
        << "read from the car on each use";
}

} // namespace
