/*
 * Turns a wanted direction into a steering angle and a motor torque. Controllers store the
 * direction through one of three calls, and FixedUpdate measures its angle to the car's forward,
 * clamps it and hands angle and torque to the two front wheels. The torque is shared state: the
 * routine Accelerate raises and then lowers it, while the physics step only passes it on. On a
 * clone, Awake has to run before the wheels are used, because it swaps the copied references for
 * the clone's own wheels.
 */
#include "car/four_wheel_car.h"

#include "level_end/level_outcome.h"
#include "platform/core/find.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/core/resources.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"

#include <cmath>

namespace Brimvale::Core::GamePlay {

namespace {
constexpr glm::vec3 kWorldUp{0.0f, 1.0f, 0.0f};
}

FourWheelCar::FourWheelCar() {
    // The name is the handle for starting the burst. Nothing in this class starts it, so m_torque
    // stays 0 until a caller does.
    RegisterRoutine("Accelerate", &FourWheelCar::Accelerate);
}

std::unique_ptr<Engine::Component> FourWheelCar::Clone() const {
    return std::make_unique<FourWheelCar>(*this);
}

std::array<FourWheelCar::Wheel, 4> FourWheelCar::Wheels() const {
    // The rear right wheel comes before the rear left one, the same order as kWheelNames in
    // car_model.h, so the two have to change together.
    return {m_motorLeftWheel, m_motorRightWheel, m_rightWheel, m_leftWheel};
}

void FourWheelCar::Awake() {
    AdoptOwnWheels();
    m_transform = Engine::Ref<Engine::Transform>(&transform());
    // Starting from the current forward gives an angle of 0, so the car drives straight until a
    // controller asks for a turn.
    m_directionOfRotation = m_transform->forward();
    FindLevelManager();
}

// A clone of a live car starts with references to the original's wheels; it takes the wheels of
// the same names under its own object instead, so it never steers another car.
void FourWheelCar::AdoptOwnWheels() {
    for (Wheel* wheel : {&m_motorLeftWheel, &m_motorRightWheel, &m_leftWheel, &m_rightWheel}) {
        Engine::WheelCollider* current = wheel->Raw();
        // An empty slot stays empty and a wheel already below this car is kept, so a car that is
        // not a clone passes through unchanged.
        if (current == nullptr || current->transform().IsChildOf(transform())) {
            continue;
        }
        for (Engine::WheelCollider* own :
             gameObject().GetComponentsInChildren<Engine::WheelCollider>(true)) {
            if (own->name() == current->name()) {
                *wheel = Wheel(own);
                break;
            }
        }
    }
}

// The cached transform; a controller calling before the creation hook gets the live one.
Engine::Transform& FourWheelCar::Own() const {
    return m_transform ? *m_transform : transform();
}

void FourWheelCar::Start() {
    // Every car, the player's and the police's, takes a random spot: x first.
    const int x = Engine::Random::Range(kSpawnMinX, kSpawnEndX);
    const int z = Engine::Random::Range(kSpawnMinZ, kSpawnEndZ);
    const glm::vec3 position = Own().position();
    // Only x and z are replaced; the car keeps the height it was built at.
    Own().SetPosition({static_cast<float>(x), position.y, static_cast<float>(z)});
}

void FourWheelCar::FixedUpdate() {
    RotateInDirection();
}

void FourWheelCar::RotateInDirection() {
    // The sign tells left (negative) from right (positive). A wanted direction straight to the
    // right gives 90 degrees, which limits of -30 and 30 cut to 30.
    const float angle = Engine::Math::SignedAngle(Own().forward(), m_directionOfRotation, kWorldUp);
    ChangeSteeringAngleOfWheels(
        Engine::Math::Clamp(angle, m_minAngleOfWheelsRotation, m_maxAngleOfWheelsRotation));
    SetupWheelsSpeed();
}

void FourWheelCar::ChangeSteeringAngleOfWheels(float angle) {
    for (const Wheel& wheel : {m_motorLeftWheel, m_motorRightWheel}) {
        if (wheel) {
            wheel->SetSteerAngle(angle);
        }
    }
}

void FourWheelCar::SetupWheelsSpeed() {
    for (const Wheel& wheel : {m_motorLeftWheel, m_motorRightWheel}) {
        if (wheel) {
            // Sent again on every physics step, so a new m_torque from Accelerate reaches the
            // wheels without a call of its own.
            wheel->SetMotorTorque(m_torque);
        }
    }
}

void FourWheelCar::RotateInRightLeftDirection(float direction, float weakness) {
    // Stored as a world direction from the car's axes at this moment: the angle shrinks as the car
    // turns toward it, so a lasting turn needs repeated calls. Direction 1 with weakness 1 asks
    // for 45 degrees, with weakness 2 for about 27.
    m_directionOfRotation = Own().right() * direction + Own().forward() * weakness;
}

void FourWheelCar::RotateToPoint(const glm::vec3& point) {
    // Not normalised, since only the angle to it matters. A moving target needs a new call, as the
    // point is not remembered.
    m_directionOfRotation = point - Own().position();
}

void FourWheelCar::GoForward() {
    m_directionOfRotation = Own().forward();
}

Engine::Routine FourWheelCar::Accelerate() {
    float elapsed = 0.0f;
    m_torque = Engine::Math::MaxFloat;
    // Counted in whole frames, so the burst ends on the first frame that reaches the limit: 1.5 s
    // at 0.4 s a frame takes four frames, 1.6 s. A limit of 0 skips the loop and sets the
    // permanent torque at once.
    while (elapsed < m_timeOfStartAccelerating) {
        elapsed += Engine::Time::deltaTime();
        co_await Engine::EndOfFrame();
    }
    m_torque = m_permanentTorque;
}

void FourWheelCar::Stop() {
    if (auto* body = gameObject().GetComponent<Engine::Rigidbody>()) {
        // With a mass this large, a knock from another car hardly moves the stopped one.
        body->SetMass(Engine::Math::MaxFloat);
        body->SetVelocity(body->velocity() / 3.0f);
    }
    // All four wheels brake, though only the front two are steered and driven.
    for (const Wheel& wheel : Wheels()) {
        if (wheel) {
            wheel->SetBrakeTorque(Engine::Math::MaxFloat);
        }
    }
    SetEnabled(false);
}

void FourWheelCar::Die() {
    Stop();
    SetEnabled(false);
}

void FourWheelCar::OnValidate() {
    // NaN needs its own test, because NaN < 0 is false.
    if (m_permanentTorque < 0.0f || std::isnan(m_permanentTorque)) {
        m_permanentTorque = 0.0f;
    }
    // The negated comparison also catches NaN and equal limits: both left at their default 0
    // become -22 and 22.
    if (!(m_minAngleOfWheelsRotation < m_maxAngleOfWheelsRotation)) {
        m_minAngleOfWheelsRotation = -22.0f;
        m_maxAngleOfWheelsRotation = 22.0f;
    }
}

void FourWheelCar::FindLevelManager() {
    levelManager = Engine::Ref<LevelOutcome>(Engine::FindObjectOfType<LevelOutcome>());
}

void FourWheelCar::DestructHull() {
    if (IsDestroyed()) {
        return; // a second report in the same step (zone and police) must not explode twice
    }
    if (gameObject().CompareTag("PlayerMain")) {
        if (levelManager) {
            levelManager->WinLose(false, LevelOutcome::kWreckedPicture);
        } else {
            Engine::Log::Error("The player's car " + name() +
                               " was destroyed without a level manager to tell");
        }
    }
    if (m_destructParticles != nullptr) {
        // glm takes w first, so this is no rotation: the explosion stands upright however the car
        // lies.
        Engine::Instantiate(*m_destructParticles, Own().position(),
                            glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    } else {
        Engine::Log::Error("The car " + name() + " has no explosion to leave behind");
    }
    Engine::Destroy(gameObject());
}

} // namespace Brimvale::Core::GamePlay
