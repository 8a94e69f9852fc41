// Ray-cast wheels: suspension, drive, brake and side grip of every wheel of one body, solved
// together as impulses on a copy of the body's velocity, then handed to Bullet as forces.
//
// Why not btRaycastVehicle: it turns an engine force of 3.4e38 into NaN within a few steps and
// leaves the forward impulse unscaled when the side impulse is zero. Here every tyre impulse is
// projected onto the friction circle of the wheel's load, and the torques are brought into the
// range of that circle in double precision before anything is added to them.

#include "platform/core/transform.h"
#include "platform/physics/mesh_ray.h"
#include "platform/physics/physics_internal.h"

#include <algorithm>
#include <cmath>

namespace Engine::PhysicsDetail {

namespace {

constexpr int kIterations = 10;
constexpr float kRollingResistance = 0.015f; // of the load, always opposing rolling
constexpr float kMaxRestCompression = 0.6f;  // of the travel, under the body's own weight
constexpr float kBumpStopHertz = 8.0f;       // stiffness of the bump stop past full compression

// Soft constraint coefficients (Catto's soft step) for a critically damped spring at `hertz`.
struct Softness {
    float biasRate, massScale, impulseScale;
    Softness(float hertz, float dt) {
        const float omega = 2.0f * SIMD_PI * hertz;
        const float a = dt * omega * (2.0f + dt * omega);
        biasRate = omega / (2.0f + dt * omega);
        massScale = a / (1.0f + a);
        impulseScale = 1.0f / (1.0f + a);
    }
};

// A wheel's ray; the static meshes under the car are tested through the car's ray group.
struct WheelRay final : btCollisionWorld::ClosestRayResultCallback {
    WheelRay(const btVector3& from, const btVector3& to, const btCollisionObject* self,
             MeshRayGroup& group)
        : ClosestRayResultCallback(from, to), self(self), group(group) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (object == self) {
            return false;
        }
        const auto* tag = static_cast<const ObjectTag*>(object->getUserPointer());
        if (tag != nullptr && tag->kind == ObjectKind::Trigger) {
            return false;
        }
        if (!ClosestRayResultCallback::needsCollision(proxy)) {
            return false;
        }
        // Tested here, in the broadphase's order, so the closest hit is the one Bullet finds.
        return !group.Test(*object, m_rayFromWorld, m_rayToWorld, const_cast<WheelRay&>(*this));
    }
    const btCollisionObject* self;
    MeshRayGroup& group;
};

struct Contact {
    WheelRecord* record = nullptr;
    WheelCollider* wheel = nullptr;
    bool grounded = false;
    float radius = 0.0f;
    float size = 1.0f;
    float travel = 0.0f;
    float suspensionLength = 0.0f;
    btVector3 mount, rayEnd; // the wheel's ray

    btVector3 point, normal, forward, side;
    btVector3 relContact, relApply; // from the centre of mass
    btRigidBody* ground = nullptr;  // a dynamic body under the wheel
    ColliderRecord* groundCollider = nullptr;

    float kNormal = 0.0f, kForward = 0.0f, kSide = 0.0f; // inverse effective masses
    float springImpulse = 0.0f;
    float bumpImpulse = 0.0f;
    float gap = 0.0f; // m left before the suspension is fully compressed; < 0 beyond it

    float longLow = 0.0f, longHigh = 0.0f; // force range of the torques, N
    float longImpulse = 0.0f, sideImpulse = 0.0f;
    bool held = false; // brake at least as strong as the motor
};

struct State {
    btVector3 linear, angular;
    float inverseMass;
    btMatrix3x3 inverseInertia;
    btVector3 linearFactor, angularFactor;

    btVector3 VelocityAt(const btVector3& rel) const { return linear + angular.cross(rel); }
    void Apply(const btVector3& impulse, const btVector3& rel) {
        linear += impulse * inverseMass * linearFactor;
        angular += (inverseInertia * rel.cross(impulse)) * angularFactor;
    }
    float InverseEffectiveMass(const btVector3& direction, const btVector3& rel) const {
        const btVector3 turn = (inverseInertia * rel.cross(direction)).cross(rel);
        return std::max(inverseMass + direction.dot(turn), 1.0e-12f);
    }
};

btVector3 GroundVelocity(const Contact& contact) {
    if (contact.ground == nullptr) {
        return btVector3(0, 0, 0);
    }
    return contact.ground->getVelocityInLocalPoint(contact.point -
                                                   contact.ground->getCenterOfMassPosition());
}

float Clamp(float value, float low, float high) {
    return std::max(low, std::min(high, value));
}

struct BodyAxes {
    btVector3 com, up, forward; // world
};

} // namespace

// The wheel steps of one body; a friend of WheelCollider, whose settings and results it reads and
// writes.
struct WheelSolver {
    // A motor that beats its brake keeps the body awake; a held car may fall asleep.
    static bool Driven(const BodyRecord& body) {
        bool driven = false;
        for (const WheelRecord* record : body.wheels) {
            const WheelCollider* wheel = record->wheel;
            driven = driven ||
                     (wheel != nullptr && std::abs(wheel->m_motorTorque) > wheel->m_brakeTorque);
        }
        return driven;
    }

    static State StateBeforeWheels(const btRigidBody& rb, float dt) {
        State state;
        state.inverseMass = rb.getInvMass();
        state.inverseInertia = rb.getInvInertiaTensorWorld();
        state.linearFactor = rb.getLinearFactor();
        state.angularFactor = rb.getAngularFactor();
        // What the body will move with this step before the wheels act: gravity and pushes too.
        state.linear =
            rb.getLinearVelocity() +
            (rb.getGravity() + rb.getTotalForce() * state.inverseMass) * state.linearFactor * dt;
        state.angular = rb.getAngularVelocity() +
                        (state.inverseInertia * rb.getTotalTorque()) * state.angularFactor * dt;
        return state;
    }

    // The wheel's ray from its mount down the body's up axis.
    static Contact AimWheel(WheelRecord* record, const BodyAxes& axes) {
        Contact contact;
        contact.record = record;
        contact.wheel = record->wheel;
        const WheelCollider& wheel = *contact.wheel;
        const glm::vec3 scale = wheel.transform().lossyScale();
        contact.size = std::isfinite(scale.y) ? std::abs(scale.y) : 1.0f;
        contact.radius = std::max(wheel.m_radius * contact.size, 1.0e-3f);
        contact.travel = std::max(wheel.m_suspensionDistance * contact.size, 0.0f);
        contact.mount = ToBt(wheel.transform().TransformPoint(wheel.m_center));
        contact.rayEnd = contact.mount - axes.up * (contact.travel + contact.radius);
        return contact;
    }

    // Casts the wheel's ray. False in the air.
    static bool CastWheel(const World& world, btRigidBody& rb, const BodyAxes& axes,
                          MeshRayGroup& group, Contact& contact) {
        WheelCollider* wheel = contact.wheel;
        const float travel = contact.travel;
        const float reach = travel + contact.radius;
        const btVector3& mount = contact.mount;
        const btVector3& to = contact.rayEnd;

        WheelRay ray(mount, to, &rb, group);
        world.dynamics->rayTest(mount, to, ray);
        wheel->m_hitCollider.Reset();
        if (!ray.hasHit()) {
            contact.grounded = false;
            contact.suspensionLength = travel;
            return false;
        }
        contact.grounded = true;
        const float distance = ray.m_closestHitFraction * reach;
        contact.point = ray.m_hitPointWorld;
        contact.normal =
            ray.m_hitNormalWorld.length2() > 1.0e-12f ? ray.m_hitNormalWorld.normalized() : axes.up;
        if (contact.normal.dot(axes.up) < 0.0f) {
            contact.normal = -contact.normal; // the underside of a surface still carries
        }
        contact.suspensionLength = Clamp(distance - contact.radius, 0.0f, travel);
        contact.gap = (distance - contact.radius) * std::max(contact.normal.dot(axes.up), 0.0f);

        const btRigidBody* hitBody = btRigidBody::upcast(ray.m_collisionObject);
        if (hitBody != nullptr && !hitBody->isStaticOrKinematicObject()) {
            contact.ground = const_cast<btRigidBody*>(hitBody);
        }
        contact.groundCollider = world.ColliderOf(ray.m_collisionObject, -1, -1);
        if (contact.groundCollider != nullptr && contact.groundCollider->collider != nullptr) {
            wheel->m_hitCollider = Ref<Collider>(contact.groundCollider->collider);
        }
        return true;
    }

    // Tyre axes on the ground: steered about the body's up axis, laid onto the surface.
    static void LayTyre(const BodyAxes& axes, const State& state, float size, Contact& contact) {
        const WheelCollider& wheel = *contact.wheel;
        const float steer = std::isfinite(wheel.m_steerAngle) ? wheel.m_steerAngle : 0.0f;
        const btVector3 steered =
            quatRotate(btQuaternion(axes.up, steer * SIMD_RADS_PER_DEG), axes.forward);
        btVector3 forward = steered - contact.normal * steered.dot(contact.normal);
        if (forward.length2() < 1.0e-8f) {
            forward = axes.forward - contact.normal * axes.forward.dot(contact.normal);
        }
        contact.forward = forward.length2() > 1.0e-8f ? forward.normalized() : axes.forward;
        contact.side = contact.normal.cross(contact.forward).normalized();

        const float lift = wheel.m_forceAppPointDistance * size;
        contact.relContact = contact.point - axes.com;
        contact.relApply = contact.point + axes.up * lift - axes.com;
        contact.kNormal = state.InverseEffectiveMass(contact.normal, contact.relContact);
        contact.kForward = state.InverseEffectiveMass(contact.forward, contact.relApply);
        contact.kSide = state.InverseEffectiveMass(contact.side, contact.relApply);
    }

    // Spring and damper on the velocity the body has now (gravity of this step is for the spring to
    // carry, not the damper); the damper may stop the compression but never throw the body off.
    static float SpringImpulse(const btRigidBody& rb, const BodyAxes& axes, const State& state,
                               const Contact& contact, float travel, std::size_t wheelCount,
                               float dt) {
        const WheelCollider& wheel = *contact.wheel;
        const float compression = travel - contact.suspensionLength;
        const btVector3 relative =
            rb.getVelocityInLocalPoint(contact.relContact) - GroundVelocity(contact);
        const float compressing = -relative.dot(axes.up);
        // A spring too soft to carry its share of the body's weight within kMaxRestCompression of
        // the travel is stiffened, damper too (the damping ratio stays), until it does: a body made
        // far heavier (3.4e38 holds a stopped car) keeps its ride height instead of grinding on its
        // bump stops.
        float spring = std::max(wheel.m_suspensionSpring.spring, 0.0f);
        float damper = std::max(wheel.m_suspensionSpring.damper, 0.0f);
        if (spring > 0.0f && travel > 0.0f) {
            const float share =
                rb.getGravity().length() / (state.inverseMass * static_cast<float>(wheelCount));
            const float stiffness = share / (kMaxRestCompression * travel);
            if (stiffness > spring) {
                damper *= stiffness / spring;
                spring = stiffness;
            }
        }
        const float springForce = spring * compression;
        float damperImpulse = damper * compressing * dt;
        const float damperLimit = std::abs(compressing) / contact.kNormal;
        damperImpulse = Clamp(damperImpulse, -damperLimit, damperLimit);
        const float impulse = std::max(springForce * dt + damperImpulse, 0.0f);
        return std::isfinite(impulse) ? impulse : 0.0f;
    }

    // Torques as a range of ground force, worked out in double: 3.4e38 / 0.35 is beyond float. A
    // brake at least as strong as the motor locks the wheel: the motor spends itself against the
    // brake, and the ground may push up to the brake's hold either way. A weaker brake only takes
    // its share off the drive. The range is cut to a few times the tyre's best grip (in the
    // iterations), which is all a torque can ever give.
    static void TorqueRange(Contact& contact) {
        const WheelCollider& wheel = *contact.wheel;
        const double motor = std::isfinite(wheel.m_motorTorque) ? wheel.m_motorTorque : 0.0;
        const double brake = std::isfinite(wheel.m_brakeTorque)
                                 ? std::max(static_cast<double>(wheel.m_brakeTorque), 0.0)
                                 : 0.0;
        contact.held = brake > 0.0 && brake >= std::abs(motor);
        double low = 0.0;
        double high = 0.0;
        if (contact.held) {
            low = -brake / contact.radius;
            high = brake / contact.radius;
        } else {
            const double net = (motor - std::copysign(brake, motor)) / contact.radius;
            low = net;
            high = net;
        }
        contact.longLow = static_cast<float>(std::clamp(low, -1.0e30, 1.0e30));
        contact.longHigh = static_cast<float>(std::clamp(high, -1.0e30, 1.0e30));
    }

    // One wheel before the iterations: its ground, tyre axes, spring (already applied to `state`)
    // and torque range.
    static void ProbeWheel(const World& world, const BodyRecord& body, const BodyAxes& axes,
                           MeshRayGroup& group, Contact& contact, State& state, float dt) {
        btRigidBody& rb = *body.rb;
        const float travel = contact.travel;
        if (!CastWheel(world, rb, axes, group, contact)) {
            return;
        }
        LayTyre(axes, state, contact.size, contact);
        contact.springImpulse =
            SpringImpulse(rb, axes, state, contact, travel, body.wheels.size(), dt);
        state.Apply(contact.normal * contact.springImpulse, contact.relContact);
        TorqueRange(contact);
    }

    // The last step's impulses, cut to this step's grip, as the iterations' starting point.
    static void WarmStart(std::vector<Contact>& contacts, State& state) {
        for (Contact& contact : contacts) {
            if (!contact.grounded) {
                contact.record->lastBump = contact.record->lastLong = contact.record->lastSide =
                    0.0f;
                continue;
            }
            contact.bumpImpulse = std::max(contact.record->lastBump, 0.0f);
            const float grip = std::max(contact.wheel->m_friction, 0.0f) *
                               (contact.springImpulse + contact.bumpImpulse);
            contact.longImpulse = contact.record->lastLong;
            contact.sideImpulse = contact.record->lastSide;
            const float length = std::sqrt(contact.longImpulse * contact.longImpulse +
                                           contact.sideImpulse * contact.sideImpulse);
            if (length > grip) {
                const float scale = length > 0.0f ? grip / length : 0.0f;
                contact.longImpulse *= scale;
                contact.sideImpulse *= scale;
            }
            state.Apply(contact.normal * contact.bumpImpulse, contact.relContact);
            state.Apply(contact.forward * contact.longImpulse + contact.side * contact.sideImpulse,
                        contact.relApply);
        }
    }

    // Bump stop: at full compression the ground takes whatever the spring cannot. Before the stop
    // it is a speculative contact (the body may close the gap within the step, never pass it); past
    // the stop it is a soft contact, critically damped at kBumpStopHertz, which stays calm for any
    // mass.
    static void SolveBumpStop(Contact& contact, State& state, const Softness& softness, float dt) {
        const btVector3 relative = state.VelocityAt(contact.relContact) - GroundVelocity(contact);
        const float separating = relative.dot(contact.normal);
        float delta = 0.0f;
        if (contact.gap > 0.0f) {
            delta = (-contact.gap / dt - separating) / contact.kNormal;
        } else {
            delta = -(separating + softness.biasRate * contact.gap) * softness.massScale /
                        contact.kNormal -
                    softness.impulseScale * contact.bumpImpulse;
        }
        const float total = std::max(contact.bumpImpulse + delta, 0.0f);
        delta = total - contact.bumpImpulse;
        contact.bumpImpulse = total;
        state.Apply(contact.normal * delta, contact.relContact);
    }

    // Drive, brake and side grip, together inside the friction circle of the wheel's load.
    static void SolveTyre(Contact& contact, State& state, float dt) {
        const float load = contact.springImpulse + contact.bumpImpulse;      // N*s this step
        const float grip = std::max(contact.wheel->m_friction, 0.0f) * load; // N*s
        const float rolling = kRollingResistance * load;
        const float reach = 4.0f * grip / dt; // N: no torque does more than this
        const float low = Clamp(contact.longLow, -reach, reach) * dt - rolling;
        const float high = Clamp(contact.longHigh, -reach, reach) * dt + rolling;

        const btVector3 relative = state.VelocityAt(contact.relApply) - GroundVelocity(contact);
        float wantedLong = contact.longImpulse - relative.dot(contact.forward) / contact.kForward;
        wantedLong = Clamp(wantedLong, low, high);
        float wantedSide = contact.sideImpulse - relative.dot(contact.side) / contact.kSide;
        const float length = std::sqrt(wantedLong * wantedLong + wantedSide * wantedSide);
        if (length > grip) {
            const float scale = length > 0.0f ? grip / length : 0.0f;
            wantedLong *= scale;
            wantedSide *= scale;
        }
        if (!std::isfinite(wantedLong) || !std::isfinite(wantedSide)) {
            wantedLong = 0.0f;
            wantedSide = 0.0f;
        }
        const btVector3 delta = contact.forward * (wantedLong - contact.longImpulse) +
                                contact.side * (wantedSide - contact.sideImpulse);
        contact.longImpulse = wantedLong;
        contact.sideImpulse = wantedSide;
        state.Apply(delta, contact.relApply);
    }

    // The solved impulses as forces on the body (and on a dynamic ground), and what the wheel
    // shows: grounded, suspension, hit, spin.
    static void Publish(Contact& contact, btRigidBody& rb, const State& state, float dt) {
        if (contact.grounded) {
            contact.record->lastBump = contact.bumpImpulse;
            contact.record->lastLong = contact.longImpulse;
            contact.record->lastSide = contact.sideImpulse;
        }
        WheelCollider& wheel = *contact.wheel;
        wheel.m_grounded = contact.grounded;
        wheel.m_suspensionLength = contact.suspensionLength;
        float spin = wheel.m_spinVelocity;
        if (contact.grounded) {
            const btVector3 normalImpulse =
                contact.normal * (contact.springImpulse + contact.bumpImpulse);
            const btVector3 tyreImpulse =
                contact.forward * contact.longImpulse + contact.side * contact.sideImpulse;
            rb.applyForce(normalImpulse / dt, contact.relContact);
            rb.applyForce(tyreImpulse / dt, contact.relApply);
            if (contact.ground != nullptr) {
                const btVector3 rel = contact.point - contact.ground->getCenterOfMassPosition();
                contact.ground->activate(true);
                contact.ground->applyForce(-(normalImpulse + tyreImpulse) / dt, rel);
            }
            const btVector3 relative = state.VelocityAt(contact.relApply) - GroundVelocity(contact);
            const float rolling = relative.dot(contact.forward);
            wheel.m_hit.point = ToGlm(contact.point);
            wheel.m_hit.normal = ToGlm(contact.normal);
            wheel.m_hit.force = (contact.springImpulse + contact.bumpImpulse) / dt;
            wheel.m_hit.forwardSlip = rolling;
            wheel.m_hit.sidewaysSlip = relative.dot(contact.side);
            spin = contact.held ? 0.0f : rolling / contact.radius;
        } else {
            wheel.m_hit = WheelHit{};
            spin = contact.held ? 0.0f : spin * 0.98f; // a free wheel in the air slows down
        }
        wheel.m_spinVelocity = std::isfinite(spin) ? spin : 0.0f;
        wheel.m_spinAngle =
            std::fmod(wheel.m_spinAngle + wheel.m_spinVelocity * dt, 2.0f * SIMD_PI);
    }
};

void World::SolveWheels(BodyRecord& body, float dt) {
    btRigidBody& rb = *body.rb;
    if (!rb.isActive()) {
        if (!WheelSolver::Driven(body)) {
            return; // asleep on its wheels: the wheels keep their last state
        }
        rb.activate(true);
    }

    const btTransform& frame = rb.getWorldTransform();
    const BodyAxes axes{frame.getOrigin(), (frame.getBasis() * btVector3(0, 1, 0)).normalized(),
                        (frame.getBasis() * btVector3(0, 0, 1)).normalized()};
    State state = WheelSolver::StateBeforeWheels(rb, dt);

    std::vector<Contact> contacts;
    contacts.reserve(body.wheels.size());
    MeshRayGroup group;
    for (WheelRecord* record : body.wheels) {
        if (record->wheel != nullptr) {
            contacts.push_back(WheelSolver::AimWheel(record, axes));
            group.Include(contacts.back().mount, contacts.back().rayEnd);
        }
    }
    for (Contact& contact : contacts) {
        WheelSolver::ProbeWheel(*this, body, axes, group, contact, state, dt);
    }

    WheelSolver::WarmStart(contacts, state);
    const Softness softness(kBumpStopHertz, dt);
    for (int iteration = 0; iteration < kIterations; ++iteration) {
        for (Contact& contact : contacts) {
            if (contact.grounded) {
                WheelSolver::SolveBumpStop(contact, state, softness, dt);
                WheelSolver::SolveTyre(contact, state, dt);
            }
        }
    }

    for (Contact& contact : contacts) {
        WheelSolver::Publish(contact, rb, state, dt);
    }
}

} // namespace Engine::PhysicsDetail
