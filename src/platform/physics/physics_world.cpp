/*
 * Runs the Bullet simulation for the engine's bodies, colliders and wheels. Components register
 * and get a record; when one goes away its record is only detached, and FreeUnused deletes it at a
 * safe point, so raw pointers between records stay usable until then. A step brings pending
 * changes in, runs Bullet once, writes dynamic poses back to the transforms and gathers triggers,
 * which are delivered in a separate call. Structural edits just set structureDirty, to be resolved
 * later in one go. PhysicsWorld is the thin outer shell that maps the runtime's calls onto the
 * inner World.
 */
#include "platform/physics/physics_world.h"

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/runtime.h"
#include "platform/core/scene.h"
#include "platform/core/transform.h"
#include "platform/physics/physics_internal.h"
#include "platform/physics/physics_math.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace Engine {

PhysicsWorld* PhysicsWorld::s_current = nullptr;

namespace PhysicsDetail {

namespace {

// Decides pairs in the broadphase; no game code runs here.
struct PairFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0,
                                 btBroadphaseProxy* proxy1) const override {
        const auto* a = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
        const auto* ta = a ? static_cast<const ObjectTag*>(a->getUserPointer()) : nullptr;
        const auto* tb = b ? static_cast<const ObjectTag*>(b->getUserPointer()) : nullptr;
        if (ta == nullptr || tb == nullptr) {
            return true;
        }
        return World::ShouldPair(*ta, *tb);
    }
};

World* s_world = nullptr;

} // namespace

World* CurrentWorld() {
    return s_world;
}

// Keeps the mass given to the solver between 0.001 and 1e7 kg: a game mass of 3.4e38 is simulated
// as 1e7. A record whose component is gone answers 1, so callers need no null check.
float BodyRecord::SimulatedMass() const {
    if (body == nullptr) {
        return 1.0f;
    }
    return std::clamp(body->m_mass, Rigidbody::MinMass, Rigidbody::MaxSimulatedMass);
}

// The offset is in the object's axes but already scaled to world size, so callers have only to
// rotate it.
btVector3 BodyRecord::CenterOfMassOffset() const {
    const glm::vec3 scale = SafeScale(body->transform().lossyScale());
    return ToBt(body->m_centerOfMass * scale);
}

// Bullet puts a body's origin at its centre of mass, so the object's frame is shifted by the
// offset. An unrotated object at (10, 0, 0) with scale 2 and centre of mass (0, -0.5, 0) gets its
// Bullet origin at (10, -1, 0). SyncOut undoes this shift; the two must change together. The
// component must still exist.
btTransform BodyRecord::FrameFromTransform() const {
    const Transform& transform = body->transform();
    btTransform frame(ToBt(transform.rotation()), ToBt(transform.position()));
    frame.setOrigin(frame(CenterOfMassOffset()));
    return frame;
}

// ---------------------------------------------------------------------------------------------
// Set-up

World::World() {
    configuration = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    dynamics = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(),
                                                         solver.get(), configuration.get());
    dynamics->setGravity(gravity);
    // Bullet then refreshes the bounds of active objects only, so an object at rest that is moved
    // by hand needs its bounds updated explicitly.
    dynamics->setForceUpdateAllAabbs(false);
    filter = std::make_unique<PairFilter>();
    dynamics->getPairCache()->setOverlapFilterCallback(filter.get());
    s_world = this;
}

// Objects leave the Bullet world before their records are freed, as Bullet keeps plain pointers to
// them. Components that outlive the world get a null m_record, so their later calls do not reach
// freed memory. The dynamics world goes before the solver, broadphase and dispatcher it was built
// on.
World::~World() {
    for (auto& record : colliders) {
        Unplace(*record);
        if (record->collider != nullptr) {
            record->collider->m_record = nullptr;
        }
    }
    for (auto& record : bodies) {
        RemoveBody(*record);
        if (record->body != nullptr) {
            record->body->m_record = nullptr;
        }
    }
    for (auto& record : wheels) {
        if (record->wheel != nullptr) {
            record->wheel->m_record = nullptr;
        }
    }
    trash.clear();
    colliders.clear();
    bodies.clear();
    wheels.clear();
    dynamics.reset();
    if (s_world == this) {
        s_world = nullptr;
    }
}

// Creates the record only; no Bullet body is made here. Records are held by unique_ptr, so the
// returned reference and the pointer in the tag stay valid when the vector grows.
BodyRecord& World::Register(Rigidbody& body) {
    auto record = std::make_unique<BodyRecord>();
    record->id = ++lastId;
    record->body = &body;
    record->tag.kind = ObjectKind::Body;
    record->tag.body = record.get();
    bodies.push_back(std::move(record));
    structureDirty = true;
    return *bodies.back();
}

ColliderRecord& World::Register(Collider& collider) {
    auto record = std::make_unique<ColliderRecord>();
    record->id = ++lastId;
    record->collider = &collider;
    record->mesh = dynamic_cast<MeshCollider*>(&collider);
    // Keeps a pointer to the shape's own centre, so later reads see the current value without
    // another cast. It points into the component, which is why Forget has to clear it.
    if (const auto* box = dynamic_cast<const BoxCollider*>(&collider)) {
        record->center = &box->center();
    } else if (const auto* sphere = dynamic_cast<const SphereCollider*>(&collider)) {
        record->center = &sphere->center();
    } else if (const auto* capsule = dynamic_cast<const CapsuleCollider*>(&collider)) {
        record->center = &capsule->center();
    }
    record->tag.collider = record.get();
    colliders.push_back(std::move(record));
    structureDirty = true;
    return *colliders.back();
}

WheelRecord& World::Register(WheelCollider& wheel) {
    auto record = std::make_unique<WheelRecord>();
    record->id = ++lastId;
    record->wheel = &wheel;
    wheels.push_back(std::move(record));
    structureDirty = true;
    return *wheels.back();
}

// Detaches the component but keeps the record, because bodyOrder, compounds or Bullet may still
// point at it. Code that walks the records must therefore expect a null component until FreeUnused
// has run.
void World::Forget(BodyRecord& record) {
    record.body = nullptr;
    structureDirty = true;
}
void World::Forget(ColliderRecord& record) {
    record.collider = nullptr;
    record.mesh = nullptr;
    record.center = nullptr;
    structureDirty = true;
}
void World::Forget(WheelRecord& record) {
    record.wheel = nullptr;
    structureDirty = true;
}

// The result does not depend on the order of the two tags. Between solid objects at least one must
// be a live dynamic body, so kinematic against kinematic or static gives no pair.
bool World::ShouldPair(const ObjectTag& a, const ObjectTag& b) {
    const BodyRecord* bodyA = a.body;
    const BodyRecord* bodyB = b.body;
    if (bodyA != nullptr && bodyA == bodyB) {
        return false; // parts of one body never meet
    }
    const bool triggerA = a.kind == ObjectKind::Trigger;
    const bool triggerB = b.kind == ObjectKind::Trigger;
    if (triggerA || triggerB) {
        // A trigger never meets a plain static collider (the ground under a police car's box):
        // nothing listens for it, and against a mesh it would test every triangle under the box
        // each step. Triggers still meet bodies, and each other when one moves with a body.
        if (a.kind == ObjectKind::Static || b.kind == ObjectKind::Static) {
            return false;
        }
        // One side with a body is enough, even a kinematic one: a fixed trigger zone meets a
        // kinematic car, but two fixed zones do not meet.
        return bodyA != nullptr || bodyB != nullptr;
    }
    // A tag of kind Body has its record set at registration, so bodyA can be read here without a
    // check. A body whose component is gone no longer counts as dynamic.
    const bool dynamicA =
        a.kind == ObjectKind::Body && bodyA->body != nullptr && !bodyA->kinematicInWorld;
    const bool dynamicB =
        b.kind == ObjectKind::Body && bodyB->body != nullptr && !bodyB->kinematicInWorld;
    return dynamicA || dynamicB;
}

// ---------------------------------------------------------------------------------------------
// The step

void World::Step(float dt) {
    lastDt = dt;
    Flush();
    PushBodiesAndWheels(dt);
    // With zero substeps Bullet advances by exactly dt in a single step, without gathering
    // leftover time or interpolating poses.
    dynamics->stepSimulation(dt, 0, dt);
    SyncOut();
    GatherTriggers();
}

void World::SyncOut() {
    for (BodyRecord* body : bodyOrder) {
        if (body->kinematicInWorld || body->body == nullptr) {
            continue;
        }
        btRigidBody& rb = *body->rb;
        if (!rb.isActive()) {
            continue; // asleep: where it is now was written when it fell asleep
        }
        btTransform frame = rb.getWorldTransform();
        // One NaN would spread through contacts to other bodies, so the body returns to its last
        // finite pose at rest. The interpolation pose is reset too, since Bullet keeps it
        // separately. The counter rises each time, but the error is logged once per body.
        if (!Finite(frame.getOrigin()) || !Finite(frame.getRotation()) ||
            !Finite(rb.getLinearVelocity()) || !Finite(rb.getAngularVelocity())) {
            ++nonFiniteResets;
            if (!body->reportedNonFinite) {
                body->reportedNonFinite = true;
                Log::Error("Rigidbody " + body->body->name() +
                           " left the finite range; put back to its last finite state");
            }
            frame = body->lastGood;
            rb.setWorldTransform(frame);
            rb.setInterpolationWorldTransform(frame);
            rb.setLinearVelocity(btVector3(0, 0, 0));
            rb.setAngularVelocity(btVector3(0, 0, 0));
            rb.clearForces();
        }
        const float maxAngular = body->body->m_maxAngularVelocity;
        // Comparing squares avoids a root, and a speed above the limit cannot be zero, so
        // normalizing is well defined even with a limit of 0. With a limit of 50, a spin of 80
        // rad/s keeps its axis and drops to 50.
        if (rb.getAngularVelocity().length2() > maxAngular * maxAngular) {
            rb.setAngularVelocity(rb.getAngularVelocity().normalized() * maxAngular);
        }
        if (rb.getLinearVelocity().length2() > kMaxLinearSpeed * kMaxLinearSpeed) {
            rb.setLinearVelocity(rb.getLinearVelocity().normalized() * kMaxLinearSpeed);
        }
        // Saved after the finite check and both speed caps, so this is a state that can be
        // restored as it is.
        body->lastGood = frame;
        body->lastGoodLinear = rb.getLinearVelocity();
        body->lastGoodAngular = rb.getAngularVelocity();

        Transform& transform = body->body->transform();
        // Goes back from the centre of mass to the object's origin, the reverse of
        // FrameFromTransform.
        const btVector3 origin = frame.getOrigin() - frame.getBasis() * body->CenterOfMassOffset();
        transform.SetPositionAndRotation(ToGlm(origin), ToGlm(frame.getRotation()));
        // Notes the version made by this write, so that it can be told apart from a later move by
        // game code.
        body->seenVersion = transform.version();
    }
}

// Frees from the users inward: pointers to a record are removed before the record itself. The
// structure is resolved first, so that the body list walked below is current.
void World::FreeUnused() {
    if (structureDirty) {
        ResolveStructure();
    }
    // Compounds first let go of parts whose colliders are gone.
    for (BodyRecord* body : bodyOrder) {
        if (body->compoundDirty) {
            RebuildCompound(*body);
        }
    }
    for (auto& record : colliders) {
        if (record->collider == nullptr) {
            Unplace(*record);
            // A big surface with a built shape is moved aside instead of being freed with its
            // record. There is one slot, so a later surface replaces the earlier one. The list has
            // three entries per triangle: 3000 entries count as 1000.
            if (record->surface && record->surface->shape &&
                record->surface->triangles.size() / 3 >= kSpareSurfaceTriangles) {
                spareSurface = std::move(record->surface);
            }
            for (auto& body : bodies) {
                std::erase(body->children, record.get());
            }
        }
    }
    std::erase_if(colliders, [](const auto& record) { return record->collider == nullptr; });
    for (auto& record : bodies) {
        if (record->body == nullptr) {
            RemoveBody(*record);
        }
    }
    // Null entries go first because the next test dereferences each pointer. Both passes must come
    // before the bodies are erased, or they would read freed records.
    std::erase(bodyOrder, nullptr);
    std::erase_if(bodyOrder, [](const BodyRecord* record) { return record->body == nullptr; });
    std::erase_if(bodies, [](const auto& record) { return record->body == nullptr; });
    for (auto& record : wheels) {
        if (record->wheel == nullptr) {
            for (auto& body : bodies) {
                std::erase(body->wheels, record.get());
            }
        }
    }
    std::erase_if(wheels, [](const auto& record) { return record->wheel == nullptr; });
    // Emptied last, so that anything the steps above put there is freed in the same pass.
    trash.clear();
}

} // namespace PhysicsDetail

// ---------------------------------------------------------------------------------------------
// PhysicsWorld

PhysicsWorld::PhysicsWorld() {
    if (s_current != nullptr) {
        Log::Error("A second physics world was made; the first one stays the game's world");
    }
    m_world = std::make_unique<PhysicsDetail::World>();
    if (s_current == nullptr) {
        s_current = this;
    }
}

PhysicsWorld::~PhysicsWorld() {
    m_world.reset();
    if (s_current == this) {
        s_current = nullptr;
    }
}

PhysicsWorld* PhysicsWorld::Current() {
    return s_current;
}

glm::vec3 PhysicsWorld::gravity() const {
    return PhysicsDetail::ToGlm(m_world->gravity);
}

// A value that is not finite is refused and the old gravity stays. Each Bullet body stores its own
// gravity, and Bullet's world setter passes over sleeping bodies, so the records are marked to
// have their settings applied again.
void PhysicsWorld::SetGravity(const glm::vec3& gravity) {
    if (!std::isfinite(gravity.x) || !std::isfinite(gravity.y) || !std::isfinite(gravity.z)) {
        Log::Error("Physics gravity must be finite");
        return;
    }
    m_world->gravity = PhysicsDetail::ToBt(gravity);
    m_world->dynamics->setGravity(m_world->gravity);
    for (auto& body : m_world->bodies) {
        body->settingsDirty = true;
    }
}

int PhysicsWorld::bodyCount() const {
    int count = 0;
    for (const auto& body : m_world->bodies) {
        count += body->inWorld ? 1 : 0;
    }
    return count;
}

int PhysicsWorld::collisionObjectCount() const {
    return m_world->dynamics->getNumCollisionObjects();
}

// Counts trash entries as well as collider and body records that have lost their component; the
// figure falls back once FreeUnused has run.
int PhysicsWorld::pendingFreeCount() const {
    int count = static_cast<int>(m_world->trash.size());
    for (const auto& record : m_world->colliders) {
        count += record->collider == nullptr ? 1 : 0;
    }
    for (const auto& record : m_world->bodies) {
        count += record->body == nullptr ? 1 : 0;
    }
    return count;
}

std::int64_t PhysicsWorld::nonFiniteResets() const {
    return m_world->nonFiniteResets;
}

void PhysicsWorld::PhysicsStep(float fixedDeltaTime) {
    m_world->Step(fixedDeltaTime);
}

// Game callbacks run from here, after Bullet's step has returned and the new poses are in the
// transforms.
void PhysicsWorld::AfterPhysicsStep() {
    m_world->DeliverTriggers();
}

void PhysicsWorld::SafePoint() {
    m_world->FreeUnused();
}

void PhysicsWorld::SceneUnloaded(Scene& /*scene*/) {
    // The scene's components were destroyed just now and forgot their records.
    m_world->pendingEnters.clear();
    m_world->prepared.reset();
    m_world->FreeUnused();
}

} // namespace Engine
