#pragma once
// Drives one car, the player's or a police car, on its four physics wheels. It decides nothing
// about where to go: a controller sets the wanted direction (the touch interactor for the
// player, the pursuit for police cars), and every physics step the car turns its two front
// (motor) wheels toward it within the steering limits and drives them with the current torque.
//
// Torque over the car's life: 0 until the start routine "Accelerate" runs (the level start),
// then the largest float for m_timeOfStartAccelerating seconds (the start burst; the tyres give
// their best grip), then m_permanentTorque. Stop brakes to a standstill and disables the car.
// DestructHull blows it up: an explosion where it stood, the car gone, and for the player's car
// ("PlayerMain") a lost level told to the level manager.

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

#include <array>
#include <glm/vec3.hpp>
#include <memory>

namespace Engine {
class Transform;
class WheelCollider;
struct Template;
} // namespace Engine

class LevelOutcome;

namespace Brimvale::Core::GamePlay {

class FourWheelCar : public Engine::Behaviour {
public:
    using Wheel = Engine::Ref<Engine::WheelCollider>;

    // Where Start puts every car: whole metres drawn with Random::Range, x then z, each upper
    // end exclusive (x -350..-33, z 36..359).
    static constexpr int kSpawnMinX = -350;
    static constexpr int kSpawnEndX = -32;
    static constexpr int kSpawnMinZ = 36;
    static constexpr int kSpawnEndZ = 360;

    FourWheelCar();
    FourWheelCar(const FourWheelCar& other) = default;
    std::unique_ptr<Engine::Component> Clone() const override;

    // Configured values, set by the scene builder as an editor would (OnValidate follows).
    Wheel m_motorLeftWheel;                  // front left: steered and driven
    Wheel m_motorRightWheel;                 // front right: steered and driven
    Wheel m_leftWheel;                       // rear left: braked only
    Wheel m_rightWheel;                      // rear right: braked only
    float m_permanentTorque = 0.0f;          // N*m per motor wheel after the burst; never < 0
    float m_minAngleOfWheelsRotation = 0.0f; // degrees, lowest steering angle (left)
    float m_maxAngleOfWheelsRotation = 0.0f; // degrees, highest (right); above the minimum
    float m_timeOfStartAccelerating = 0.0f;  // seconds of the start burst
    // The explosion left where the car is destroyed: a template of particles that remove
    // themselves. Registered templates live for the process, so a plain pointer is safe.
    const Engine::Template* m_destructParticles = nullptr;

    const Wheel& LeftWheel() const { return m_motorLeftWheel; }
    const Wheel& RightWheel() const { return m_motorRightWheel; }
    // A new array on every read: front left, front right, rear right, rear left.
    std::array<Wheel, 4> Wheels() const;

    // Wanted direction := right * direction + forward * weakness. The steering angle before
    // clamping is atan2(direction, weakness): the larger the weakness, the gentler.
    void RotateInRightLeftDirection(float direction, float weakness);
    // Wanted direction := point - the car's position.
    void RotateToPoint(const glm::vec3& point);
    // Wanted direction := the car's forward: straight wheels.
    void GoForward();
    // Huge mass, a third of the velocity, all brakes at the largest float, the car disabled.
    // The motor torque last given to the wheels stays.
    void Stop();
    void Die();
    // The explosion at the car's position (unrotated, without parent), then the car's object is
    // destroyed; the player's car first reports the lost level (wrecked).
    void DestructHull();

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnValidate() override;

private:
    Engine::Routine Accelerate();
    void RotateInDirection();
    void ChangeSteeringAngleOfWheels(float angle);
    void SetupWheelsSpeed();
    void AdoptOwnWheels();
    Engine::Transform& Own() const;
    void FindLevelManager();

    Engine::Ref<Engine::Transform> m_transform;
    glm::vec3 m_directionOfRotation{0.0f};
    float m_torque = 0.0f;

public:
    // The scene's level manager, found when the car is created; told when the player's car is
    // destroyed. Absent in scenes without one (the sandboxes).
    Engine::Ref<LevelOutcome> levelManager;
};

} // namespace Brimvale::Core::GamePlay
