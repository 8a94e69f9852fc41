/*
 * Holds a body's settings and passes them to the simulation through a record owned by the physics
 * world. Setters check their input and store it in the component; most then mark the record dirty
 * instead of calling Bullet. Velocity has two homes: Bullet's body while the record is in the
 * world, and the component's own fields otherwise. The record is made on the first enable,
 * survives disabling and is given up on destroy.
 */
#include "platform/physics/rigidbody.h"

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/transform.h"
#include "platform/physics/physics_internal.h"

#include <cmath>

namespace Engine {

using PhysicsDetail::CurrentWorld;
using PhysicsDetail::ToBt;
using PhysicsDetail::ToGlm;

namespace {
bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace

// Reads the velocities through the accessors, so a copy of a moving body starts with its live
// speed and not a stale stored one. The record is not copied: the clone registers its own when
// enabled.
Rigidbody::Rigidbody(const Rigidbody& other)
    : Component(other), m_mass(other.m_mass), m_drag(other.m_drag),
      m_angularDrag(other.m_angularDrag), m_maxAngularVelocity(other.m_maxAngularVelocity),
      m_useGravity(other.m_useGravity), m_isKinematic(other.m_isKinematic),
      m_centerOfMass(other.m_centerOfMass), m_velocity(other.velocity()),
      m_angularVelocity(other.angularVelocity()) {}

// Covers a component deleted without OnDestroy, which would already have cleared m_record. The
// world may be gone by now, hence the second test.
Rigidbody::~Rigidbody() {
    if (m_record != nullptr && CurrentWorld() != nullptr) {
        CurrentWorld()->Forget(*m_record);
    }
}

std::unique_ptr<Component> Rigidbody::Clone() const {
    return std::make_unique<Rigidbody>(*this);
}

// Enabling again reuses the first record, so only the structure has to be looked at anew. Without
// a world m_record stays null, and the other methods work on the stored values alone.
void Rigidbody::OnEnable() {
    if (m_record == nullptr) {
        PhysicsDetail::World* world = CurrentWorld();
        if (world == nullptr) {
            Log::Error("Rigidbody " + name() + ": there is no physics world; it stays still");
            return;
        }
        m_record = &world->Register(*this);
    }
    CurrentWorld()->StructureChanged();
}

// The record is kept for the next enable. The world's destructor clears m_record, so a record that
// is still set means its world is alive.
void Rigidbody::OnDisable() {
    if (m_record != nullptr) {
        CurrentWorld()->StructureChanged();
    }
}

void Rigidbody::OnDestroy() {
    if (m_record != nullptr) {
        // Both velocities must be read before the record is dropped, as the accessors fetch them
        // through it; afterwards they return these saved values.
        m_velocity = velocity();
        m_angularVelocity = angularVelocity();
        CurrentWorld()->Forget(*m_record);
        m_record = nullptr;
    }
}

void Rigidbody::Changed() {
    if (m_record != nullptr) {
        m_record->settingsDirty = true;
    }
}

void Rigidbody::SetMass(float mass) {
    // Written as a negated test so that NaN is refused too: each comparison with NaN is false.
    // Infinity passes and is stored as the largest float.
    if (!(mass > 0.0f)) {
        Log::Error("Rigidbody " + name() + ": the mass must be a positive number, not " +
                   std::to_string(mass));
        return;
    }
    m_mass = std::isfinite(mass) ? mass : Math::MaxFloat;
    Changed();
}

glm::vec3 Rigidbody::velocity() const {
    if (m_record != nullptr && m_record->inWorld) {
        return ToGlm(m_record->rb->getLinearVelocity());
    }
    return m_velocity;
}

void Rigidbody::SetVelocity(const glm::vec3& velocity) {
    if (!Finite(velocity)) {
        Log::Error("Rigidbody " + name() + ": the velocity must be finite");
        return;
    }
    // The stored copy is written even while Bullet holds the live value. Any velocity other than
    // zero also wakes the body, since Bullet does not move sleeping ones; setting zero leaves a
    // sleeping body asleep.
    m_velocity = velocity;
    if (m_record != nullptr && m_record->inWorld) {
        m_record->rb->setLinearVelocity(ToBt(velocity));
        if (velocity != glm::vec3(0.0f)) {
            m_record->rb->activate(true);
        }
    }
}

glm::vec3 Rigidbody::angularVelocity() const {
    if (m_record != nullptr && m_record->inWorld) {
        return ToGlm(m_record->rb->getAngularVelocity());
    }
    return m_angularVelocity;
}

void Rigidbody::SetAngularVelocity(const glm::vec3& angularVelocity) {
    if (!Finite(angularVelocity)) {
        Log::Error("Rigidbody " + name() + ": the angular velocity must be finite");
        return;
    }
    m_angularVelocity = angularVelocity;
    if (m_record != nullptr && m_record->inWorld) {
        m_record->rb->setAngularVelocity(ToBt(angularVelocity));
        if (angularVelocity != glm::vec3(0.0f)) {
            m_record->rb->activate(true);
        }
    }
}

void Rigidbody::SetDrag(float drag) {
    m_drag = std::isfinite(drag) ? std::max(drag, 0.0f) : 0.0f;
    Changed();
}

void Rigidbody::SetAngularDrag(float angularDrag) {
    m_angularDrag = std::isfinite(angularDrag) ? std::max(angularDrag, 0.0f) : 0.0f;
    Changed();
}

// SyncOut reads this limit straight from the component after each step, so nothing has to be
// marked dirty.
void Rigidbody::SetMaxAngularVelocity(float radiansPerSecond) {
    if (!(radiansPerSecond >= 0.0f) || !std::isfinite(radiansPerSecond)) {
        Log::Error("Rigidbody " + name() +
                   ": the largest angular velocity must be finite and "
                   "not negative");
        return;
    }
    m_maxAngularVelocity = radiansPerSecond;
}

void Rigidbody::SetUseGravity(bool useGravity) {
    m_useGravity = useGravity;
    Changed();
}

// Setting the same value again returns early and so avoids needless structure work. A real change
// needs both marks, because it alters how the body takes part in the world and not just its
// numbers.
void Rigidbody::SetIsKinematic(bool isKinematic) {
    if (m_isKinematic == isKinematic) {
        return;
    }
    m_isKinematic = isKinematic;
    Changed();
    if (m_record != nullptr) {
        CurrentWorld()->StructureChanged();
    }
}

void Rigidbody::SetCenterOfMass(const glm::vec3& local) {
    if (!Finite(local)) {
        Log::Error("Rigidbody " + name() + ": the centre of mass must be finite");
        return;
    }
    m_centerOfMass = local;
    Changed();
    if (m_record != nullptr) {
        m_record->seenVersion = 0; // the body's frame moves with it
    }
}

glm::vec3 Rigidbody::worldCenterOfMass() const {
    return transform().TransformPoint(m_centerOfMass);
}

// Force and Acceleration are summed in the record for the next step, while Impulse and
// VelocityChange alter the velocity at once. The push is dropped for a kinematic or inactive body,
// or one without a record. A bad force is logged once per record, so a faulty caller does not
// flood the log.
void Rigidbody::AddForce(const glm::vec3& force, ForceMode mode) {
    if (!Finite(force)) {
        if (m_record == nullptr || !m_record->reportedBadForce) {
            Log::Error("Rigidbody " + name() + ": a force that is not finite was refused");
        }
        if (m_record != nullptr) {
            m_record->reportedBadForce = true;
        }
        return;
    }
    if (m_record == nullptr || !isActiveAndEnabled() || m_isKinematic) {
        return;
    }
    // The simulation may carry less mass than the game set (see MaxSimulatedMass); forces keep
    // the acceleration the game's mass gives.
    const double simulated = m_record->SimulatedMass();
    // With a game mass of 3.4e38 and a simulated mass of 1e7, a force of 3.4e38 N becomes 1e7 N,
    // and both give 1 m/s^2. Doubles are used because 1 / 3.4e38 is below the smallest normal
    // float.
    const double share = simulated / static_cast<double>(m_mass);
    auto scaled = [&](double factor) {
        return btVector3(static_cast<float>(force.x * factor), static_cast<float>(force.y * factor),
                         static_cast<float>(force.z * factor));
    };
    // A body that joins the simulation at the next step gets its push then.
    btRigidBody* rb = m_record->inWorld ? m_record->rb.get() : nullptr;
    switch (mode) {
    case ForceMode::Force:
        m_record->pendingForce += scaled(share);
        break;
    case ForceMode::Acceleration:
        // The solver divides by the simulated mass, so multiplying by it here leaves exactly the
        // acceleration asked for.
        m_record->pendingForce += scaled(simulated);
        break;
    case ForceMode::Impulse:
    case ForceMode::VelocityChange: {
        // Divides by the game's mass, not the simulated one: 500 N*s on 1000 kg adds 0.5 m/s.
        const btVector3 change =
            mode == ForceMode::Impulse ? scaled(1.0 / static_cast<double>(m_mass)) : ToBt(force);
        // The linear factor keeps locked axes still. Outside the simulation the change is added to
        // the stored velocity instead.
        if (rb != nullptr) {
            rb->setLinearVelocity(rb->getLinearVelocity() + change * rb->getLinearFactor());
        } else {
            m_velocity += ToGlm(change);
        }
        break;
    }
    }
    if (rb != nullptr) {
        rb->activate(true);
    }
}

bool Rigidbody::IsSleeping() const {
    if (m_record != nullptr && m_record->inWorld) {
        return m_record->rb->getActivationState() == ISLAND_SLEEPING;
    }
    return false;
}

// Kinematic bodies are left alone, as they follow their transform and have no motion to resume.
void Rigidbody::WakeUp() {
    if (m_record != nullptr && m_record->inWorld && !m_record->kinematicInWorld) {
        m_record->rb->activate(true);
    }
}

glm::vec3 Rigidbody::position() const {
    return transform().position();
}

} // namespace Engine
