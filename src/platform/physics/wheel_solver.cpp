// Ray-cast wheels: suspension, drive, brake and side grip of every wheel of one body, solved
// together as impulses on a copy of the body's velocity, then handed to Bullet as forces.
//
// Why not btRaycastVehicle: it turns an engine force of 3.4e38 into NaN within a few steps and
// leaves the forward impulse unscaled when the side impulse is zero. Here every tyre impulse is
// projected onto the friction circle of the wheel's load, and the torques are brought into the
// range of that circle in double precision before anything is added to them.

#include "platform/core/transform.h"
#include "platform/physics/broadphase_ray_group.h"
#include "platform/physics/mesh_ray.h"
#include "platform/physics/physics_internal.h"
#include "platform/physics/wheel_lanes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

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
    btVector3 groundVelocity{0, 0, 0}; // of the ground at the point; it holds during the wheels

    float kNormal = 0.0f, kForward = 0.0f, kSide = 0.0f; // inverse effective masses
    float friction = 0.0f;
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
                          BroadphaseRayGroup& rays, MeshRayGroup& group, Contact& contact) {
        WheelCollider* wheel = contact.wheel;
        const float travel = contact.travel;
        const float reach = travel + contact.radius;
        const btVector3& mount = contact.mount;
        const btVector3& to = contact.rayEnd;

        WheelRay ray(mount, to, &rb, group);
        rays.RayTest(*world.broadphase, mount, to, ray);
        if (!ray.hasHit()) {
            Touching(*wheel, nullptr);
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
        Touching(*wheel,
                 contact.groundCollider != nullptr ? contact.groundCollider->collider : nullptr);
        return true;
    }

    // The collider the wheel stands on; kept as it is while it stays the same (a new Ref costs
    // two atomic counts each step).
    static void Touching(WheelCollider& wheel, Collider* collider) {
        if (collider == nullptr) {
            if (wheel.m_hitCollider.Raw() != nullptr) {
                wheel.m_hitCollider.Reset();
            }
        } else if (wheel.m_hitCollider.Get() != collider) {
            wheel.m_hitCollider = Ref<Collider>(collider);
        }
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
            rb.getVelocityInLocalPoint(contact.relContact) - contact.groundVelocity;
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
                           BroadphaseRayGroup& rays, MeshRayGroup& group, Contact& contact,
                           State& state, float dt) {
        btRigidBody& rb = *body.rb;
        const float travel = contact.travel;
        if (!CastWheel(world, rb, axes, rays, group, contact)) {
            return;
        }
        contact.groundVelocity = GroundVelocity(contact);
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
            contact.friction = std::max(contact.wheel->m_friction, 0.0f);
            const float grip = contact.friction * (contact.springImpulse + contact.bumpImpulse);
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
            const btVector3 relative = state.VelocityAt(contact.relApply) - contact.groundVelocity;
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

namespace {

// One body's wheels between their rays and their forces.
struct BodyWheels {
    BodyRecord* body = nullptr;
    State state;
    std::vector<Contact> contacts;
    BroadphaseRayGroup rays;
};

// A wheel of every lane's body: the same wheel slot of up to Lanes::kWidth bodies.
struct ContactLanes {
    Lanes::Mask grounded{}; // lanes with no such wheel, or with it in the air, stay unset
    Lanes::Vec3 normal{}, forward{}, side{}, relContact{}, relApply{}, groundVelocity{};
    Lanes::Floats kNormal = Lanes::Splat(1.0f), kForward = Lanes::Splat(1.0f),
                  kSide = Lanes::Splat(1.0f);
    Lanes::Floats gap{}, friction{}, springImpulse{}, longLow{}, longHigh{};
    Lanes::Floats bumpImpulse{}, longImpulse{}, sideImpulse{};
};

// The velocity copy of every lane's body, with State's arithmetic; a lane whose wheel is not on
// the ground keeps its velocity.
struct StateLanes {
    Lanes::Vec3 linear{}, angular{};
    Lanes::Floats inverseMass{};
    Lanes::Mat3 inverseInertia{};
    Lanes::Vec3 linearFactor{}, angularFactor{};

    Lanes::Vec3 VelocityAt(const Lanes::Vec3& rel) const {
        return linear + Lanes::Cross(angular, rel);
    }
    void Apply(Lanes::Mask mask, const Lanes::Vec3& impulse, const Lanes::Vec3& rel) {
        linear = Lanes::Select(mask, linear + impulse * inverseMass * linearFactor, linear);
        angular = Lanes::Select(
            mask, angular + (inverseInertia * Lanes::Cross(rel, impulse)) * angularFactor, angular);
    }
};

void Put(Lanes::Vec3& lanes, int lane, const btVector3& v) {
    lanes.x[lane] = v.x();
    lanes.y[lane] = v.y();
    lanes.z[lane] = v.z();
}

btVector3 Take(const Lanes::Vec3& lanes, int lane) {
    return {lanes.x[lane], lanes.y[lane], lanes.z[lane]};
}

// Bump stop: at full compression the ground takes whatever the spring cannot. Before the stop it is
// a speculative contact (the body may close the gap within the step, never pass it); past the stop
// it is a soft contact, critically damped at kBumpStopHertz, which stays calm for any mass.
void SolveBumpStop(ContactLanes& c, StateLanes& state, const Softness& softness, float dt) {
    using Lanes::Floats, Lanes::Vec3, Lanes::Splat, Lanes::Select, Lanes::Max, Lanes::Dot;
    const Floats zero = Splat(0.0f);
    const Vec3 relative = state.VelocityAt(c.relContact) - c.groundVelocity;
    const Floats separating = Dot(relative, c.normal);
    const Floats closing = (-c.gap / Splat(dt) - separating) / c.kNormal;
    const Floats pressed =
        -(separating + Splat(softness.biasRate) * c.gap) * Splat(softness.massScale) / c.kNormal -
        Splat(softness.impulseScale) * c.bumpImpulse;
    Floats delta = Select(c.gap > zero, closing, pressed);
    const Floats total = Max(c.bumpImpulse + delta, zero);
    delta = total - c.bumpImpulse;
    c.bumpImpulse = Select(c.grounded, total, c.bumpImpulse);
    state.Apply(c.grounded, c.normal * delta, c.relContact);
}

// Drive, brake and side grip, together inside the friction circle of the wheel's load.
void SolveTyre(ContactLanes& c, StateLanes& state, float dt) {
    using Lanes::Floats, Lanes::Vec3, Lanes::Mask, Lanes::Splat, Lanes::Select, Lanes::Clamp,
        Lanes::Dot, Lanes::Sqrt, Lanes::Finite;
    const Floats zero = Splat(0.0f);
    const Floats step = Splat(dt);
    const Floats load = c.springImpulse + c.bumpImpulse; // N*s this step
    const Floats grip = c.friction * load;               // N*s
    const Floats rolling = Splat(kRollingResistance) * load;
    const Floats reach = Splat(4.0f) * grip / step; // N: no torque does more than this
    const Floats low = Clamp(c.longLow, -reach, reach) * step - rolling;
    const Floats high = Clamp(c.longHigh, -reach, reach) * step + rolling;

    const Vec3 relative = state.VelocityAt(c.relApply) - c.groundVelocity;
    Floats wantedLong = c.longImpulse - Dot(relative, c.forward) / c.kForward;
    wantedLong = Clamp(wantedLong, low, high);
    Floats wantedSide = c.sideImpulse - Dot(relative, c.side) / c.kSide;
    const Floats length = Sqrt(wantedLong * wantedLong + wantedSide * wantedSide);
    const Mask over = length > grip;
    const Floats scale = Select(length > zero, grip / length, zero);
    wantedLong = Select(over, wantedLong * scale, wantedLong);
    wantedSide = Select(over, wantedSide * scale, wantedSide);
    const Mask finite = Finite(wantedLong) & Finite(wantedSide);
    wantedLong = Select(finite, wantedLong, zero);
    wantedSide = Select(finite, wantedSide, zero);
    const Vec3 delta =
        c.forward * (wantedLong - c.longImpulse) + c.side * (wantedSide - c.sideImpulse);
    c.longImpulse = Select(c.grounded, wantedLong, c.longImpulse);
    c.sideImpulse = Select(c.grounded, wantedSide, c.sideImpulse);
    state.Apply(c.grounded, delta, c.relApply);
}

// The iterations of a few bodies at once, a body per lane; each body's floats are the ones it
// would get alone.
void SolveLanes(std::span<BodyWheels> bodies, std::vector<ContactLanes>& wheels, float dt) {
    StateLanes state;
    std::size_t wheelCount = 0;
    for (const BodyWheels& body : bodies) {
        wheelCount = std::max(wheelCount, body.contacts.size());
    }
    wheels.assign(wheelCount, ContactLanes{});
    for (int lane = 0; lane < static_cast<int>(bodies.size()); ++lane) {
        const State& from = bodies[lane].state;
        Put(state.linear, lane, from.linear);
        Put(state.angular, lane, from.angular);
        state.inverseMass[lane] = from.inverseMass;
        for (int row = 0; row < 3; ++row) {
            Put(state.inverseInertia.rows[row], lane, from.inverseInertia[row]);
        }
        Put(state.linearFactor, lane, from.linearFactor);
        Put(state.angularFactor, lane, from.angularFactor);
        for (std::size_t i = 0; i < bodies[lane].contacts.size(); ++i) {
            const Contact& contact = bodies[lane].contacts[i];
            if (!contact.grounded) {
                continue;
            }
            ContactLanes& c = wheels[i];
            c.grounded[lane] = -1;
            Put(c.normal, lane, contact.normal);
            Put(c.forward, lane, contact.forward);
            Put(c.side, lane, contact.side);
            Put(c.relContact, lane, contact.relContact);
            Put(c.relApply, lane, contact.relApply);
            Put(c.groundVelocity, lane, contact.groundVelocity);
            c.kNormal[lane] = contact.kNormal;
            c.kForward[lane] = contact.kForward;
            c.kSide[lane] = contact.kSide;
            c.gap[lane] = contact.gap;
            c.friction[lane] = contact.friction;
            c.springImpulse[lane] = contact.springImpulse;
            c.longLow[lane] = contact.longLow;
            c.longHigh[lane] = contact.longHigh;
            c.bumpImpulse[lane] = contact.bumpImpulse;
            c.longImpulse[lane] = contact.longImpulse;
            c.sideImpulse[lane] = contact.sideImpulse;
        }
    }

    const Softness softness(kBumpStopHertz, dt);
    for (int iteration = 0; iteration < kIterations; ++iteration) {
        for (ContactLanes& c : wheels) {
            SolveBumpStop(c, state, softness, dt);
            SolveTyre(c, state, dt);
        }
    }

    for (int lane = 0; lane < static_cast<int>(bodies.size()); ++lane) {
        State& to = bodies[lane].state;
        to.linear = Take(state.linear, lane);
        to.angular = Take(state.angular, lane);
        for (std::size_t i = 0; i < bodies[lane].contacts.size(); ++i) {
            Contact& contact = bodies[lane].contacts[i];
            if (contact.grounded) {
                contact.bumpImpulse = wheels[i].bumpImpulse[lane];
                contact.longImpulse = wheels[i].longImpulse[lane];
                contact.sideImpulse = wheels[i].sideImpulse[lane];
            }
        }
    }
}

} // namespace

// Bodies' wheels in the order of the bodies, solved a few bodies at once. A body is prepared
// (its rays, springs and warm start) when its turn comes; the batch is solved and its forces are
// published when it is full, at the end, and before the turn of a body that a prepared wheel
// stands on, which takes their forces (and wakes) before its own step as it would one by one.
class WheelBatch {
public:
    WheelBatch(World& world, float dt) : m_world(world), m_dt(dt) {}

    void Before(const btRigidBody& rb) {
        for (int i = 0; i < m_count; ++i) {
            for (const Contact& contact : m_bodies[i].contacts) {
                if (contact.ground == &rb) {
                    Finish();
                    return;
                }
            }
        }
    }

    void Add(BodyRecord& body) {
        if (Prepare(body, m_bodies[m_count])) {
            ++m_count;
        }
        if (m_count == Lanes::kWidth) {
            Finish();
        }
    }

    void Finish() {
        if (m_count == 0) {
            return;
        }
        SolveLanes(std::span(m_bodies.data(), m_count), m_wheels, m_dt);
        for (int i = 0; i < m_count; ++i) {
            BodyWheels& wheels = m_bodies[i];
            for (Contact& contact : wheels.contacts) {
                WheelSolver::Publish(contact, *wheels.body->rb, wheels.state, m_dt);
            }
        }
        m_count = 0;
    }

private:
    // Everything before the iterations; false for a body asleep on its wheels, whose wheels keep
    // their last state.
    bool Prepare(BodyRecord& body, BodyWheels& wheels) {
        btRigidBody& rb = *body.rb;
        if (!rb.isActive()) {
            if (!WheelSolver::Driven(body)) {
                return false;
            }
            rb.activate(true);
        }
        const btTransform& frame = rb.getWorldTransform();
        const BodyAxes axes{frame.getOrigin(), (frame.getBasis() * btVector3(0, 1, 0)).normalized(),
                            (frame.getBasis() * btVector3(0, 0, 1)).normalized()};
        wheels.body = &body;
        wheels.state = WheelSolver::StateBeforeWheels(rb, m_dt);
        wheels.contacts.clear();
        MeshRayGroup& group = body.groundRays;
        group.SetEpoch(m_world.surfaceEpoch);
        group.Clear();
        wheels.rays.Clear();
        for (WheelRecord* record : body.wheels) {
            if (record->wheel != nullptr) {
                wheels.contacts.push_back(WheelSolver::AimWheel(record, axes));
                const Contact& contact = wheels.contacts.back();
                wheels.rays.Include(contact.mount, contact.rayEnd);
                group.Include(contact.mount, contact.rayEnd);
            }
        }
        for (Contact& contact : wheels.contacts) {
            WheelSolver::ProbeWheel(m_world, body, axes, wheels.rays, group, contact, wheels.state,
                                    m_dt);
        }
        WheelSolver::WarmStart(wheels.contacts, wheels.state);
        return true;
    }

    World& m_world;
    float m_dt;
    std::array<BodyWheels, Lanes::kWidth> m_bodies;
    int m_count = 0;
    std::vector<ContactLanes> m_wheels;
};

void World::PushBodiesAndWheels(float dt) {
    WheelBatch batch(*this, dt);
    for (BodyRecord* body : bodyOrder) {
        if (body->kinematicInWorld) {
            continue;
        }
        btRigidBody& rb = *body->rb;
        batch.Before(rb);
        if (!body->pendingForce.isZero()) {
            rb.activate(true);
            rb.applyCentralForce(body->pendingForce);
        }
        body->pendingForce.setZero();
        if (!body->wheels.empty()) {
            batch.Add(*body);
        }
    }
    batch.Finish();
}

} // namespace Engine::PhysicsDetail
