#pragma once
// A ray-cast wheel of the rigid body above it (on this object or an ancestor). Each step a ray
// from the wheel's mount point down the body's up axis finds the ground; a spring and damper
// carry the load, and the tyre's drive, brake and side forces are kept inside the friction
// circle of that load. A motor or brake torque of any size, up to the largest float, gives at
// most the grip the tyre has: never an infinity.
//
// The wheel's object only marks the mount point (the top of the suspension travel); it is not
// moved. GetWorldPose gives where the visible wheel belongs.

#include "platform/core/component.h"
#include "platform/core/ref.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace Engine {

class Collider;
class Rigidbody;

namespace PhysicsDetail {
struct World;
struct WheelRecord;
struct WheelSolver;
} // namespace PhysicsDetail

struct JointSpring {
    float spring = 35000.0f; // N per m of compression
    float damper = 4500.0f;  // N per m/s of compression speed
};

struct WheelHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    float force = 0.0f;           // load on the tyre this step, N
    float forwardSlip = 0.0f;     // ground speed along the tyre, m/s
    float sidewaysSlip = 0.0f;    // ground speed across the tyre, m/s
    Collider* collider = nullptr; // nullptr once it was destroyed
};

class WheelCollider final : public Component {
public:
    WheelCollider() = default;
    WheelCollider(const WheelCollider& other);
    ~WheelCollider() override;
    std::unique_ptr<Component> Clone() const override;

    // N*m. Positive drives forward. Any finite value or +-3.4e38 is fine; NaN counts as 0.
    float motorTorque() const { return m_motorTorque; }
    void SetMotorTorque(float torque);
    // N*m, never negative; a brake at least as strong as the motor holds the wheel.
    float brakeTorque() const { return m_brakeTorque; }
    void SetBrakeTorque(float torque);
    // Degrees about the body's up axis; positive turns right. NaN counts as 0.
    float steerAngle() const { return m_steerAngle; }
    void SetSteerAngle(float degrees);

    // Metres; scaled with the object.
    float radius() const { return m_radius; }
    void SetRadius(float radius);
    float suspensionDistance() const { return m_suspensionDistance; }
    void SetSuspensionDistance(float distance);
    const JointSpring& suspensionSpring() const { return m_suspensionSpring; }
    void SetSuspensionSpring(const JointSpring& spring);
    // Mount point offset in the object's local space.
    const glm::vec3& center() const { return m_center; }
    void SetCenter(const glm::vec3& center);
    // Tyre grip: the friction coefficient of the friction circle.
    float friction() const { return m_friction; }
    void SetFriction(float friction);
    // Height above the contact at which tyre forces push the body. Near the centre of mass
    // the cornering force cannot roll the car over.
    float forceAppPointDistance() const { return m_forceAppPointDistance; }
    void SetForceAppPointDistance(float distance);

    // Wheel centre and rotation in world space: suspension travel, steering and spin included.
    void GetWorldPose(glm::vec3& position, glm::quat& rotation) const;
    bool isGrounded() const { return m_grounded; }
    bool GetGroundHit(WheelHit& hit) const;
    // Revolutions per minute of the spinning wheel.
    float rpm() const;

    // The body this wheel pushes, or nullptr when it has none above it.
    Rigidbody* attachedRigidbody() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend struct PhysicsDetail::World;
    friend struct PhysicsDetail::WheelRecord;
    friend struct PhysicsDetail::WheelSolver;

    float m_motorTorque = 0.0f;
    float m_brakeTorque = 0.0f;
    float m_steerAngle = 0.0f;
    float m_radius = 0.35f;
    float m_suspensionDistance = 0.3f;
    JointSpring m_suspensionSpring;
    glm::vec3 m_center{0.0f};
    float m_friction = 1.0f;
    float m_forceAppPointDistance = 0.0f;

    // Simulation state, written by the world each step.
    bool m_grounded = false;
    float m_suspensionLength = -1.0f; // from mount to wheel centre; < 0 before the first step
    float m_spinAngle = 0.0f;         // radians about the axle
    float m_spinVelocity = 0.0f;      // rad/s
    WheelHit m_hit;
    Ref<Collider> m_hitCollider;

    PhysicsDetail::WheelRecord* m_record = nullptr;
};

} // namespace Engine
