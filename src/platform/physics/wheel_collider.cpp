/*
 * Stores a wheel's settings and reports the state that the physics world writes into it each step.
 * The setters clean their input on the way in, so the solver reads finite values, and they need no
 * dirty mark because they change only the component. The record ties the wheel to the world and,
 * through its owner, to the body it pushes. The pose, ground hit and rpm are worked out on request
 * from the last step's results.
 */
#include "platform/physics/wheel_collider.h"

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/transform.h"
#include "platform/physics/physics_internal.h"

#include <algorithm>
#include <cmath>

namespace Engine {

using PhysicsDetail::CurrentWorld;

namespace {
float FiniteOr(float value, float fallback) {
    return std::isfinite(value) ? value : fallback;
}
} // namespace

// Copies settings only. The clone starts ungrounded, without spin and with a suspension length of
// -1, and gets its own record when enabled.
WheelCollider::WheelCollider(const WheelCollider& other)
    : Component(other), m_motorTorque(other.m_motorTorque), m_brakeTorque(other.m_brakeTorque),
      m_steerAngle(other.m_steerAngle), m_radius(other.m_radius),
      m_suspensionDistance(other.m_suspensionDistance),
      m_suspensionSpring(other.m_suspensionSpring), m_center(other.m_center),
      m_friction(other.m_friction), m_forceAppPointDistance(other.m_forceAppPointDistance) {}

WheelCollider::~WheelCollider() {
    if (m_record != nullptr && CurrentWorld() != nullptr) {
        CurrentWorld()->Forget(*m_record);
    }
}

std::unique_ptr<Component> WheelCollider::Clone() const {
    return std::make_unique<WheelCollider>(*this);
}

void WheelCollider::OnEnable() {
    if (m_record == nullptr) {
        PhysicsDetail::World* world = CurrentWorld();
        if (world == nullptr) {
            Log::Error("WheelCollider " + name() + ": there is no physics world; it does nothing");
            return;
        }
        m_record = &world->Register(*this);
    }
    CurrentWorld()->StructureChanged();
}

void WheelCollider::OnDisable() {
    if (m_record != nullptr) {
        CurrentWorld()->StructureChanged();
    }
    // A disabled wheel must not go on reporting its last contact through GetGroundHit.
    m_grounded = false;
}

void WheelCollider::OnDestroy() {
    if (m_record != nullptr) {
        CurrentWorld()->Forget(*m_record);
        m_record = nullptr;
    }
}

void WheelCollider::SetMotorTorque(float torque) {
    // NaN has to be caught first because clamp would let it through. Infinity is cut to the
    // largest float.
    if (std::isnan(torque)) {
        torque = 0.0f;
    }
    m_motorTorque = std::clamp(torque, -Math::MaxFloat, Math::MaxFloat);
}

void WheelCollider::SetBrakeTorque(float torque) {
    if (std::isnan(torque)) {
        torque = 0.0f;
    }
    m_brakeTorque = std::clamp(torque, 0.0f, Math::MaxFloat);
}

void WheelCollider::SetSteerAngle(float degrees) {
    // Whole turns are removed and the sign is kept: 370 becomes 10 and -450 becomes -90.
    m_steerAngle = std::isfinite(degrees) ? std::fmod(degrees, 360.0f) : 0.0f;
}

void WheelCollider::SetRadius(float radius) {
    // A bad value keeps the old radius, a negative one loses its sign, and 0 becomes 0.001, so the
    // radius can be divided by.
    m_radius = std::max(std::abs(FiniteOr(radius, m_radius)), 1.0e-3f);
}

void WheelCollider::SetSuspensionDistance(float distance) {
    m_suspensionDistance = std::abs(FiniteOr(distance, m_suspensionDistance));
}

void WheelCollider::SetSuspensionSpring(const JointSpring& spring) {
    // Unlike the radius, a bad spring or damper becomes 0 and does not keep its old value.
    m_suspensionSpring.spring = std::max(FiniteOr(spring.spring, 0.0f), 0.0f);
    m_suspensionSpring.damper = std::max(FiniteOr(spring.damper, 0.0f), 0.0f);
}

void WheelCollider::SetCenter(const glm::vec3& center) {
    if (!std::isfinite(center.x) || !std::isfinite(center.y) || !std::isfinite(center.z)) {
        Log::Error("WheelCollider " + name() + ": the centre must be finite");
        return;
    }
    m_center = center;
}

void WheelCollider::SetFriction(float friction) {
    m_friction = std::max(FiniteOr(friction, m_friction), 0.0f);
}

void WheelCollider::SetForceAppPointDistance(float distance) {
    m_forceAppPointDistance = FiniteOr(distance, m_forceAppPointDistance);
}

// Uses the owner held by the record if there is one; until then it searches up the hierarchy.
Rigidbody* WheelCollider::attachedRigidbody() const {
    if (m_record != nullptr && m_record->owner != nullptr) {
        return m_record->owner->body;
    }
    return gameObject().GetComponentInParent<Rigidbody>();
}

void WheelCollider::GetWorldPose(glm::vec3& position, glm::quat& rotation) const {
    const Transform& t = transform();
    const float size = std::abs(FiniteOr(t.lossyScale().y, 1.0f));
    const float travel = m_suspensionDistance * size;
    // Before the first step the length is negative and the wheel is shown fully extended. With a
    // distance of 0.3 and a scale of 2 it hangs 0.6 below the mount.
    const float length = m_suspensionLength >= 0.0f ? std::min(m_suspensionLength, travel) : travel;
    const Rigidbody* body = attachedRigidbody();
    const glm::vec3 up = body != nullptr ? body->transform().up() : t.up();
    position = t.TransformPoint(m_center) - up * length;
    const glm::quat steer = glm::angleAxis(m_steerAngle * Math::Deg2Rad, glm::vec3(0, 1, 0));
    const glm::quat spin = glm::angleAxis(m_spinAngle, glm::vec3(1, 0, 0));
    // Read from right to left: the wheel spins about its axle, is then steered, and last takes the
    // object's rotation. Swapping spin and steer would make the steering axis roll with the wheel.
    rotation = glm::normalize(t.rotation() * steer * spin);
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
    if (!m_grounded) {
        return false;
    }
    hit = m_hit;
    // Taken from the Ref at the time of the call, so a collider destroyed since the step does not
    // leave a dangling pointer in the result.
    hit.collider = m_hitCollider.Get();
    return true;
}

float WheelCollider::rpm() const {
    // Turns rad/s into turns per minute: 10 rad/s is about 95.5 rpm.
    return m_spinVelocity * 60.0f / (2.0f * 3.14159265f);
}

} // namespace Engine
