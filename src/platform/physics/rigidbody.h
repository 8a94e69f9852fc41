#pragma once
// A rigid body on a scene object. The colliders on its own object and on child objects (without
// a body of their own) make up its shape; wheels below it push it along.
//
// Settings may be changed at any time; they reach the simulation before the next step. A body
// only simulates while it is enabled and its object is active.

#include "platform/core/component.h"

#include <glm/vec3.hpp>

namespace Engine {

namespace PhysicsDetail {
struct BodyRecord;
struct World;
} // namespace PhysicsDetail

enum class ForceMode {
    Force,          // newtons: divided by the mass
    Acceleration,   // m/s^2: the mass plays no part
    Impulse,        // N*s: an instant change of momentum
    VelocityChange, // m/s: an instant change of velocity, the mass plays no part
};

class Rigidbody final : public Component {
public:
    // Above this the simulation treats a body as this heavy: it is immovable in practice, and
    // gravity, contacts and wheel loads stay finite (the game sets 3.4e38 to hold a car).
    static constexpr float MaxSimulatedMass = 1.0e7f;
    static constexpr float MinMass = 1.0e-3f;

    Rigidbody() = default;
    Rigidbody(const Rigidbody& other);
    ~Rigidbody() override;
    std::unique_ptr<Component> Clone() const override;

    // Kilograms. Any positive value up to the largest float is kept as given (and read back);
    // zero, negative or NaN masses are refused with an error.
    float mass() const { return m_mass; }
    void SetMass(float mass);

    // World m/s and rad/s. Non-finite values are refused with an error.
    glm::vec3 velocity() const;
    void SetVelocity(const glm::vec3& velocity);
    glm::vec3 angularVelocity() const;
    void SetAngularVelocity(const glm::vec3& angularVelocity);

    // Per second slowing of linear and angular motion: v /= 1 + drag * dt each step.
    float drag() const { return m_drag; }
    void SetDrag(float drag);
    float angularDrag() const { return m_angularDrag; }
    void SetAngularDrag(float angularDrag);
    // Angular speed is capped at this (rad/s), so a glancing hit cannot spin a body wildly.
    float maxAngularVelocity() const { return m_maxAngularVelocity; }
    void SetMaxAngularVelocity(float radiansPerSecond);

    bool useGravity() const { return m_useGravity; }
    void SetUseGravity(bool useGravity);
    // Kinematic bodies follow their transform and push dynamic bodies, but nothing moves them.
    bool isKinematic() const { return m_isKinematic; }
    void SetIsKinematic(bool isKinematic);

    // Centre of mass in the object's local space (scaled with the object); default the origin.
    const glm::vec3& centerOfMass() const { return m_centerOfMass; }
    void SetCenterOfMass(const glm::vec3& local);
    glm::vec3 worldCenterOfMass() const;

    // Forces act during the next step and are then cleared. Non-finite values are refused.
    void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);

    // A resting body falls asleep (stops simulating) until something touches or wakes it.
    bool IsSleeping() const;
    void WakeUp();

    glm::vec3 position() const; // of the object

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend struct PhysicsDetail::BodyRecord;
    friend struct PhysicsDetail::World;

    void Changed(); // settings reach the simulation before the next step

    float m_mass = 1.0f;
    float m_drag = 0.0f;
    float m_angularDrag = 0.05f;
    float m_maxAngularVelocity = 50.0f;
    bool m_useGravity = true;
    bool m_isKinematic = false;
    glm::vec3 m_centerOfMass{0.0f};
    // Kept here while the body is not simulated; the simulation's own values otherwise.
    glm::vec3 m_velocity{0.0f};
    glm::vec3 m_angularVelocity{0.0f};

    PhysicsDetail::BodyRecord* m_record = nullptr;
};

} // namespace Engine
