// The car's maths and states: steering toward the wanted direction within the limits, the start
// burst, Stop, the spawn draw and editor validation.

#include "car/car_model.h"
#include "car/four_wheel_car.h"
#include "platform/physics/physics_fixture.h"

#include <gtest/gtest.h>

namespace {

using Brimvale::Core::GamePlay::BuildCar;
using Brimvale::Core::GamePlay::CarLivery;
using Brimvale::Core::GamePlay::CarSettings;
using Brimvale::Core::GamePlay::FourWheelCar;
using Engine::GameObject;
using Engine::WheelCollider;

// Puts one car on flat ground and gives short readings of its steering and speed. The car stands
// still until a test starts the "Accelerate" routine.
class FourWheelCarTest : public Testing::PhysicsTest {
protected:
    // Flat ground under the whole spawn area (x -350..-33, z 36..359).
    static void SpawnGround() {
        // The box is 2 high and centred at y = -1, so its top lies at 0. It reaches x -600..200
        // and z -200..600, which also covers the origin where the car is built.
        GameObject& ground = BoxGround(0.0f, {800, 2, 800});
        ground.transform().SetPosition({-200.0f, -1.0f, 200.0f});
    }

    // The settings go in while the car is built, so they are in force before its first frame.
    FourWheelCar& LoadCar(const CarSettings& settings = {}) {
        FourWheelCar* car = nullptr;
        LoadScene([&] {
            SpawnGround();
            car = BuildCar("Car", CarLivery::Player, {0, 0.6f, 0}, settings)
                      .GetComponent<FourWheelCar>();
        });
        Frames(1); // the spawn draw and the first step
        return *car;
    }

    // Reads the left wheel only; the steering test checks separately that the right one matches.
    static float Steer(const FourWheelCar& car) { return car.LeftWheel()->steerAngle(); }
    static float Speed(const FourWheelCar& car) {
        return glm::length(car.gameObject().GetComponent<Engine::Rigidbody>()->velocity());
    }
};

TEST_F(FourWheelCarTest, WheelsComeInTheDocumentedOrder) {
    FourWheelCar& car = LoadCar();
    const auto wheels = car.Wheels();
    ASSERT_TRUE(wheels[0] && wheels[1] && wheels[2] && wheels[3]);
    EXPECT_EQ(wheels[0]->name(), "WheelFrontLeft");
    EXPECT_EQ(wheels[1]->name(), "WheelFrontRight");
    // Other tests here take indices 2 and 3 as the rear wheels and would still pass if the two
    // were swapped, so the order is pinned by name.
    EXPECT_EQ(wheels[2]->name(), "WheelRearRight") << "rear right before rear left";
    EXPECT_EQ(wheels[3]->name(), "WheelRearLeft");
    EXPECT_EQ(car.LeftWheel(), wheels[0]);
    EXPECT_EQ(car.RightWheel(), wheels[1]);
}

TEST_F(FourWheelCarTest, FrontWheelsSteerTowardTheWantedDirectionWithinTheLimits) {
    CarSettings settings;
    // Unequal limits show which side was applied, and 50 leaves room for the 45 degree case to
    // pass unclamped.
    settings.minSteerAngle = -22.0f;
    settings.maxSteerAngle = 50.0f;
    FourWheelCar& car = LoadCar(settings);
    Engine::Transform& t = car.transform();
    struct Case {
        const char* why;
        std::function<void()> aim;
        float expected;
    };
    // Angles come from the side part over the forward part: (0.5, 1) gives 26.565, while (3, 1)
    // gives 71.57 and is cut to 50. In the 3D case the direction (0.2, 1, 1) has length 1.428, and
    // acos(1 / 1.428) is 45.57; on the ground alone it would be 11.31. The cases run in turn on
    // one car, so each expected 0 follows a turned wheel, except that the last check of GoForward
    // follows the 45.57.
    const Case cases[] = {
        {"drag 1, weakness 1: atan2 gives 45", [&] { car.RotateInRightLeftDirection(1, 1); }, 45},
        {"gentler with a larger weakness", [&] { car.RotateInRightLeftDirection(0.5f, 1); },
         26.565f},
        {"left is negative", [&] { car.RotateInRightLeftDirection(-0.2f, 1); }, -11.31f},
        {"beyond the left limit", [&] { car.RotateInRightLeftDirection(-1, 1); }, -22},
        {"beyond the right limit", [&] { car.RotateInRightLeftDirection(3, 1); }, 50},
        {"both zero: a zero direction keeps the wheels straight",
         [&] { car.RotateInRightLeftDirection(0, 0); }, 0},
        {"straight behind: 180 with a positive sign, the right limit",
         [&] { car.RotateInRightLeftDirection(0, -1); }, 50},
        {"a point at the car itself", [&] { car.RotateToPoint(t.position()); }, 0},
        {"the full 3D angle, not the one on the ground",
         [&] { car.RotateToPoint(t.position() + t.right() * 0.2f + t.up() + t.forward()); },
         45.57f},
        {"GoForward straightens", [&] { car.GoForward(); }, 0},
    };
    for (const Case& c : cases) {
        c.aim();
        // A single frame must bring the whole change, even from -22 to 50, so any smoothing of the
        // steering would fail here.
        Frames(1);
        EXPECT_NEAR(Steer(car), c.expected, 0.05f) << c.why;
        // Both front wheels get exactly the same angle, with no difference between the inner and
        // the outer one.
        EXPECT_EQ(car.RightWheel()->steerAngle(), Steer(car)) << c.why;
        EXPECT_EQ(car.Wheels()[2]->steerAngle(), 0.0f) << "rear wheels never steer: " << c.why;
        EXPECT_EQ(car.Wheels()[3]->steerAngle(), 0.0f) << c.why;
    }
}

TEST_F(FourWheelCarTest, BeforeTheStartTheCarSteersButStandsStill) {
    FourWheelCar& car = LoadCar();
    // Lets the car settle on its suspension before it is steered.
    Seconds(1.0);
    car.RotateInRightLeftDirection(1, 1);
    Seconds(2.0);
    // The direction asks for 45 degrees and the default right limit cuts it to 30.
    EXPECT_NEAR(Steer(car), 30.0f, 1e-4f);
    for (const auto& wheel : car.Wheels()) {
        EXPECT_EQ(wheel->motorTorque(), 0.0f);
    }
    EXPECT_LT(Speed(car), 0.05f);
}

TEST_F(FourWheelCarTest, StartBurstLastsItsTimeInFramesThenThePermanentTorque) {
    constexpr double dt = 1.0 / 16.0; // exact in binary: 0.25 s is 4 frames
    CarSettings settings;
    settings.startBurstSeconds = 0.25f;
    settings.permanentTorque = 900.0f;
    FourWheelCar& car = LoadCar(settings);
    // One frame at the new step length passes first, so the burst is timed wholly in frames of dt.
    Frames(1, dt);
    ASSERT_TRUE(car.StartRoutine("Accelerate")) << "started by its name";
    std::vector<float> torques;
    for (int frame = 0; frame < 6; ++frame) {
        Frames(1, dt);
        // Read after each frame: the four frames of 1/16 s add up to 0.25 s, and the fourth still
        // shows the burst. The permanent torque appears from the fifth. A step such as 0.02 s is
        // not exact in binary, and rounding could move that border by a frame.
        torques.push_back(car.LeftWheel()->motorTorque());
        EXPECT_EQ(car.RightWheel()->motorTorque(), torques.back());
        EXPECT_EQ(car.Wheels()[2]->motorTorque(), 0.0f) << "rear wheels get no torque";
    }
    const float max = Engine::Math::MaxFloat;
    EXPECT_EQ(torques, (std::vector<float>{max, max, max, max, 900.0f, 900.0f}));
}

TEST_F(FourWheelCarTest, ABurstOfZeroOrLessSetsThePermanentTorqueAtOnce) {
    for (float burst : {0.0f, -1.0f}) {
        CarSettings settings;
        settings.startBurstSeconds = burst;
        settings.permanentTorque = 700.0f;
        FourWheelCar& car = LoadCar(settings);
        const Engine::RoutineHandle handle = car.StartRoutine("Accelerate");
        // With no time to wait, the routine runs to its end before StartRoutine returns, so its
        // handle is already finished.
        EXPECT_FALSE(car.IsRoutineRunning(handle)) << "ended inside the start call";
        // The wheels are read only after a frame has passed, although the routine is over by then.
        Frames(1);
        EXPECT_EQ(car.LeftWheel()->motorTorque(), 700.0f) << burst;
    }
}

TEST_F(FourWheelCarTest, StopDividesTheVelocityByThreeAndHoldsTheCar) {
    FourWheelCar& car = LoadCar();
    car.StartRoutine("Accelerate");
    // Long enough to pass the 10 m/s asked for below, so that the division by three and the
    // braking have something to act on.
    Seconds(4.0);
    auto* body = car.gameObject().GetComponent<Engine::Rigidbody>();
    const glm::vec3 velocity = body->velocity();
    ASSERT_GT(glm::length(velocity), 10.0f);
    const float torque = car.LeftWheel()->motorTorque();
    // Velocity, torque and position are all taken before Stop, as the reference for what it
    // changes and what it leaves.
    const glm::vec3 stopAt = car.transform().position();

    car.Stop();
    // Checked with no frame in between, so the drop comes from Stop itself and not from the
    // brakes: 12 m/s would become 4 at once.
    EXPECT_NEAR(glm::length(body->velocity() - velocity / 3.0f), 0.0f, 1e-4f);
    EXPECT_EQ(body->mass(), Engine::Math::MaxFloat);
    for (const auto& wheel : car.Wheels()) {
        EXPECT_EQ(wheel->brakeTorque(), Engine::Math::MaxFloat) << wheel->name();
    }
    EXPECT_FALSE(car.enabled());
    // The motor keeps pushing after Stop, so it is the brake torque on all four wheels that has to
    // hold the car.
    EXPECT_EQ(car.LeftWheel()->motorTorque(), torque) << "the motor torque is not cleared";

    const float steerAtStop = Steer(car);
    // The call is still accepted on a disabled car, but three seconds later the wheels must not
    // have turned.
    car.RotateInRightLeftDirection(1, 1);
    Seconds(3.0);
    EXPECT_EQ(Steer(car), steerAtStop) << "steering is frozen";
    EXPECT_LT(Speed(car), 0.05f);
    const float travelled = glm::length(car.transform().position() - stopAt);
    EXPECT_LT(travelled, 3.0f) << "braked within a few metres";
    // A mass and torques at the largest float can overflow to infinity in a product, so the
    // position is checked for that as well.
    EXPECT_TRUE(Finite(car.transform().position()));
}

TEST_F(FourWheelCarTest, StopDuringTheBurstHoldsTooAndDieStops) {
    FourWheelCar& car = LoadCar();
    car.StartRoutine("Accelerate");
    Seconds(0.5);
    // Makes sure the default burst is still running at 0.5 s; a shorter one would turn this into
    // the plain Stop case.
    ASSERT_EQ(car.LeftWheel()->motorTorque(), Engine::Math::MaxFloat);
    car.Die();
    EXPECT_FALSE(car.enabled());
    Seconds(3.0);
    EXPECT_EQ(car.LeftWheel()->motorTorque(), Engine::Math::MaxFloat);
    EXPECT_LT(Speed(car), 0.05f) << "a brake as strong as the motor holds the wheel";
    EXPECT_EQ(physics.nonFiniteResets(), 0);
}

TEST_F(FourWheelCarTest, SpawnDrawsXThenZFromTheSharedGenerator) {
    Engine::Random::InitState(777);
    std::vector<glm::vec2> expected;
    // Plays the draws in advance, x before z for each car. The same seed gives the cars the same
    // numbers only if nothing else draws in between and they draw in the order they were built.
    for (int car = 0; car < 3; ++car) {
        const int x = Engine::Random::Range(FourWheelCar::kSpawnMinX, FourWheelCar::kSpawnEndX);
        const int z = Engine::Random::Range(FourWheelCar::kSpawnMinZ, FourWheelCar::kSpawnEndZ);
        // The second component holds z, which is why y is compared with p.z below.
        expected.emplace_back(x, z);
    }
    Engine::Random::InitState(777);
    std::vector<FourWheelCar*> cars;
    LoadScene([&] {
        SpawnGround();
        for (int i = 0; i < 3; ++i) {
            // The heights 0.6, 1.6 and 2.6 differ, so a draw that also set y would show.
            cars.push_back(BuildCar("Car" + std::to_string(i), CarLivery::Police, {0, 0.6f + i, 0})
                               .GetComponent<FourWheelCar>());
        }
    });
    Frames(1);
    for (int i = 0; i < 3; ++i) {
        const glm::vec3 p = cars[static_cast<size_t>(i)]->transform().position();
        EXPECT_NEAR(p.x, expected[static_cast<size_t>(i)].x, 0.01f) << i;
        EXPECT_NEAR(p.z, expected[static_cast<size_t>(i)].y, 0.01f) << i;
        // The tolerance leaves room for the little a car falls in its first frame.
        EXPECT_NEAR(p.y, 0.6f + static_cast<float>(i), 0.1f) << "the height is kept";
    }

    // The end values are exclusive: the largest results are -33 and 359. The fixed seed makes the
    // 2000 draws the same in every run.
    Engine::Random::InitState(1);
    for (int draw = 0; draw < 2000; ++draw) {
        const int x = Engine::Random::Range(FourWheelCar::kSpawnMinX, FourWheelCar::kSpawnEndX);
        const int z = Engine::Random::Range(FourWheelCar::kSpawnMinZ, FourWheelCar::kSpawnEndZ);
        ASSERT_TRUE(x >= -350 && x <= -33 && z >= 36 && z <= 359) << x << " " << z;
    }
}

TEST_F(FourWheelCarTest, EditorValidationClampsTheConfiguredValues) {
    struct Case {
        // The values set before validation, then those expected after it. Limits that are equal or
        // inverted are both replaced, by -22 and 22, not just one of them.
        float torque, min, max;
        float torqueAfter, minAfter, maxAfter;
    };
    const Case cases[] = {
        {-5, -30, 30, 0, -30, 30},   // a negative torque becomes 0
        {100, 10, 10, 100, -22, 22}, // equal limits fall back
        {100, 5, -5, 100, -22, 22},  // inverted limits fall back
        {0, -10, 40, 0, -10, 40},    // sound values stay
    };
    for (const Case& c : cases) {
        FourWheelCar* car = nullptr;
        LoadScene([&] {
            // The fields are set inside the callback because validation takes place before
            // LoadScene returns. No frame follows, so the car needs no wheels or body.
            car = &GameObject::Create("Car").AddComponent<FourWheelCar>();
            car->m_permanentTorque = c.torque;
            car->m_minAngleOfWheelsRotation = c.min;
            car->m_maxAngleOfWheelsRotation = c.max;
        });
        EXPECT_EQ(car->m_permanentTorque, c.torqueAfter);
        EXPECT_EQ(car->m_minAngleOfWheelsRotation, c.minAfter);
        EXPECT_EQ(car->m_maxAngleOfWheelsRotation, c.maxAfter);
    }
}

TEST_F(FourWheelCarTest, ACloneDrivesItsOwnWheels) {
    FourWheelCar& original = LoadCar();
    GameObject& copy = Engine::Instantiate(original.gameObject());
    auto* clone = copy.GetComponent<FourWheelCar>();
    ASSERT_NE(clone, nullptr);
    for (const auto& wheel : clone->Wheels()) {
        ASSERT_TRUE(wheel);
        // The clone's wheel references must lead into the copy. If they still pointed at the
        // original, steering one car would turn the other's wheels.
        EXPECT_TRUE(wheel->transform().IsChildOf(copy.transform())) << wheel->name();
    }
}

} // namespace
