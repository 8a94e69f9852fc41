// Twenty cars with random steering for 120 s of game time on a mesh ground like the play
// plane's: nothing turns NaN or infinite, and no car sinks through the ground.

#include "car/car_model.h"
#include "car/four_wheel_car.h"
#include "platform/physics/physics_fixture.h"

#include <gtest/gtest.h>

namespace {

using Brimvale::Core::GamePlay::BuildCar;
using Brimvale::Core::GamePlay::CarLivery;
using Brimvale::Core::GamePlay::FourWheelCar;

// The play plane the cars spawn on: x -400..0, z 0..400.
constexpr glm::vec3 kPlaneCentre{-200.0f, 0.0f, 200.0f};
// Half the side of the ground: GridMesh(200, 2.0f) below spans 200 times 2 = 400, so the two must
// change together.
constexpr float kPlaneHalf = 200.0f;

// Steers its car at random, and back toward the middle near the edge, as a reckless player.
class RandomDriver final : public Engine::Behaviour {
public:
    // Steers once per physics step. A car that is not set yet or has been disabled is left alone.
    void FixedUpdate() override {
        if (car.IsAbsent() || !car->enabled()) {
            return;
        }
        const glm::vec3 p = transform().position();
        // The larger of the two axis offsets makes the limit a square, 150 m from the centre. At x
        // = -40 the offset is 160, so the car turns back; the random countdown waits meanwhile.
        if (std::max(std::abs(p.x - kPlaneCentre.x), std::abs(p.z - kPlaneCentre.z)) >
            kPlaneHalf - 50.0f) {
            car->RotateToPoint(kPlaneCentre);
            return;
        }
        // The counter starts at 0, so the first step draws at once. A draw of 10 then holds its
        // direction for 10 steps before the next one.
        if (--m_stepsLeft <= 0) {
            m_stepsLeft = Engine::Random::Range(10, 100);
            m_direction = Engine::Random::Range(-1.5f, 1.5f);
        }
        // With a forward part of 1, the widest draw of 1.5 asks for about 56 degrees, before the
        // car's own steering limits.
        car->RotateInRightLeftDirection(m_direction, 1.0f);
    }
    // Assigned after the component is added, which is why FixedUpdate checks for its absence.
    Engine::Ref<FourWheelCar> car;

private:
    int m_stepsLeft = 0;
    float m_direction = 0.0f;
};

class CarSoakTest : public Testing::PhysicsTest {};

TEST_F(CarSoakTest, TwentyCarsFor120SecondsStayFiniteAndOnTheGround) {
    std::vector<FourWheelCar*> cars;
    LoadScene([&] {
        Engine::GameObject& ground = MeshGround(GridMesh(200, 2.0f));
        ground.transform().SetPosition(kPlaneCentre);
        // All twenty are built at one point; the spawn draw in the first frame spreads them over
        // the plane, before any of them starts.
        for (int i = 0; i < 20; ++i) {
            Engine::GameObject& object =
                BuildCar("Car" + std::to_string(i), i == 0 ? CarLivery::Player : CarLivery::Police,
                         {0, 0.7f, 0});
            cars.push_back(object.GetComponent<FourWheelCar>());
            object.AddComponent<RandomDriver>().car = cars.back();
        }
    });
    Frames(1);
    for (FourWheelCar* car : cars) {
        car->StartRoutine("Accelerate");
    }
    int framesChecked = 0;
    float fastest = 0.0f;
    for (int frame = 0; frame < 6000; ++frame) { // 120 s
        Frames(1);
        for (FourWheelCar* car : cars) {
            const Engine::Transform& t = car->transform();
            const auto* body = car->gameObject().GetComponent<Engine::Rigidbody>();
            // ASSERT ends the run at the first bad value, so the message names the car and frame
            // where it began.
            ASSERT_TRUE(BodyFinite(*body)) << car->name() << " frame " << frame;
            for (const auto& wheel : car->Wheels()) {
                glm::vec3 position;
                glm::quat rotation;
                wheel->GetWorldPose(position, rotation);
                ASSERT_TRUE(Finite(position) && Finite(rotation)) << wheel->name();
            }
            const glm::vec3 p = t.position();
            // The height is checked only up to 2 m from the edge, since a car that has left the
            // plane may fall.
            const bool overPlane = std::abs(p.x - kPlaneCentre.x) < kPlaneHalf - 2.0f &&
                                   std::abs(p.z - kPlaneCentre.z) < kPlaneHalf - 2.0f;
            if (overPlane) {
                ASSERT_GT(p.y, 0.1f) << car->name() << " sank into the ground, frame " << frame;
            }
            fastest = std::max(fastest, glm::length(body->velocity()));
        }
        ++framesChecked;
    }
    EXPECT_EQ(framesChecked, 6000);
    EXPECT_EQ(physics.nonFiniteResets(), 0);
    // Without this, cars that never moved would pass every check above.
    EXPECT_GT(fastest, 10.0f) << "they really drove";
    // Height alone is enough here: a car that went over the edge has dropped below the plane. Up
    // to two of the twenty may do so.
    int onPlane = 0;
    for (FourWheelCar* car : cars) {
        onPlane += car->transform().position().y > 0.1f ? 1 : 0;
    }
    EXPECT_GE(onPlane, 18) << "the edge steering kept nearly all of them on the plane";
}

} // namespace
