#pragma once
// Private to the physics layer: the Bullet side of bodies, colliders and wheels. Game code never
// includes this header.

#include "platform/physics/collider.h"
#include "platform/physics/mesh_ray.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <btBulletDynamicsCommon.h>
#include <cstdint>
#include <future>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace Engine::PhysicsDetail {

struct BodyRecord;
struct ColliderRecord;
struct World;

inline btVector3 ToBt(const glm::vec3& v) {
    return {v.x, v.y, v.z};
}
inline glm::vec3 ToGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(const glm::quat& q) {
    return {q.x, q.y, q.z, q.w};
}
inline glm::quat ToGlm(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}

enum class ObjectKind { Body, Static, Trigger };

// What a Bullet collision object stands for; its user pointer points here.
struct ObjectTag {
    ObjectKind kind = ObjectKind::Static;
    BodyRecord* body = nullptr;         // the body (Body), or the body a trigger moves with
    ColliderRecord* collider = nullptr; // Static and Trigger
};

// A triangle mesh shape whose tree can be refitted over a region exactly (see RefitRegion).
class RefittableMeshShape final : public btBvhTriangleMeshShape {
public:
    RefittableMeshShape(btStridingMeshInterface* mesh, const btVector3& quantizedMin,
                        const btVector3& quantizedMax)
        : btBvhTriangleMeshShape(mesh, true, quantizedMin, quantizedMax, true) {}

    // Brings every tree node whose box meets low..high (the moved vertices' old and new places,
    // inside the quantised bounds) up to date with the mesh, the nodes above Bullet's subtrees
    // included, and grows the shape's box over the region. The tree then holds the same
    // surface as a full refit would.
    void RefitRegion(const btVector3& low, const btVector3& high);
    // Puts back the shape's box (a reused surface: the box its first build gave).
    void SetLocalAabb(const btVector3& low, const btVector3& high) {
        m_localAabbMin = low;
        m_localAabbMax = high;
    }
};

// The triangles Bullet reads, owned together so a scaled view never outlives its mesh.
struct MeshSurface {
    std::vector<glm::vec3> vertices;
    std::vector<std::int32_t> triangles;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<RefittableMeshShape> shape;
    // The box the tree's quantised bounds cover: roomy, so vertices moved within it are refitted
    // in the part of the tree they touch.
    btVector3 quantizedMin, quantizedMax;
    btVector3 builtAabbMin, builtAabbMax; // the shape's box as first built
};

// Builds the surface of these triangles (their tree over the roomy quantised box of `local`, the
// vertices' bounds). Reads nothing else, so it runs on any thread.
std::shared_ptr<MeshSurface> MakeSurface(std::vector<glm::vec3> vertices,
                                         std::vector<std::int32_t> triangles, const Bounds& local);

// A surface Physics::PrepareSurface is building on a worker thread.
struct PreparedSurface {
    std::uint64_t content = 0; // the mesh's content() it is built from
    std::future<std::shared_ptr<MeshSurface>> building;
    std::shared_ptr<MeshSurface> built; // once waited for
};

enum class Placement {
    None,          // not simulated (disabled, inactive, or its body is not simulated)
    CompoundChild, // part of its body's compound shape
    Own,           // a collision object of its own: static colliders and triggers
};

struct ColliderRecord {
    std::uint64_t id = 0;
    Collider* collider = nullptr; // nullptr once the component is gone
    // Looked up once from the collider's class: the same collider when it is a mesh collider,
    // and the centre of a box, sphere or capsule (nullptr for others).
    MeshCollider* mesh = nullptr;
    const glm::vec3* center = nullptr;

    Placement placement = Placement::None;
    BodyRecord* owner = nullptr; // the body it moves with (for Own: triggers on a body)
    int childIndex = -1;

    std::shared_ptr<MeshSurface> surface; // mesh colliders
    std::uint64_t surfaceVersion = 0;     // the mesh assignment built into `surface`
    // The local box the last surface update moved, when it was a refit of a region; bodies near
    // it are woken. Otherwise the whole mesh counts as changed.
    bool movedRegion = false;
    glm::vec3 movedLow{0.0f}, movedHigh{0.0f};
    std::unique_ptr<btCollisionShape> ownedShape;
    btCollisionShape* shape = nullptr; // ownedShape, or the surface's own shape at scale 1
    glm::vec3 shapeScale{0.0f};
    bool shapeDirty = true;

    std::unique_ptr<btCollisionObject> object; // Placement::Own
    bool inWorld = false;
    ObjectTag tag;
    std::uint64_t seenVersion = 0;
    btTransform localInBody = btTransform::getIdentity();
};

struct WheelRecord {
    std::uint64_t id = 0;
    WheelCollider* wheel = nullptr;
    BodyRecord* owner = nullptr;
    bool reportedNoBody = false;
    // Impulses of the last step, the solver's starting point (warm start): a heavy body resting
    // on its bump stops needs the same support every step.
    float lastBump = 0.0f;
    float lastLong = 0.0f;
    float lastSide = 0.0f;
};

struct BodyRecord {
    std::uint64_t id = 0;
    Rigidbody* body = nullptr;

    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> rb;
    bool inWorld = false;
    bool kinematicInWorld = false;
    ObjectTag tag;

    std::vector<ColliderRecord*> children; // compound order
    // Colliders placed in this compound, in the world's order, as of `members` placements;
    // a rebuild (most steps, for a moving car) then skips every other body's colliders.
    std::vector<ColliderRecord*> members;
    std::uint64_t membersPlacements = 0;
    std::vector<WheelRecord*> wheels;
    MeshRayGroup groundRays; // the wheels' rays against static meshes, kept from step to step
    bool compoundDirty = true;
    bool settingsDirty = true;
    int depth = 0;

    std::uint64_t seenVersion = 0;
    glm::vec3 seenScale{0.0f};

    // Forces of the next step, in the simulation's mass units.
    btVector3 pendingForce{0, 0, 0};

    btTransform lastGood = btTransform::getIdentity();
    btVector3 lastGoodLinear{0, 0, 0};
    btVector3 lastGoodAngular{0, 0, 0};
    bool reportedNonFinite = false;
    bool reportedBadForce = false;

    float SimulatedMass() const;
    // The body's frame in Bullet: the object's pose moved to the centre of mass.
    btTransform FrameFromTransform() const;
    btVector3 CenterOfMassOffset() const; // object-local, scaled
};

struct TriggerPair {
    std::uint64_t a = 0; // the lower record id
    std::uint64_t b = 0;
    bool operator<(const TriggerPair& other) const {
        return a != other.a ? a < other.a : b < other.b;
    }
};

struct TriggerEvent {
    Ref<Collider> a;
    Ref<Collider> b;
};

// Its members live by job: set-up, the step and the safe point in physics_world.cpp; structure
// in physics_structure.cpp; shapes and compounds in physics_shapes.cpp; syncing game code's
// changes in physics_flush.cpp; triggers in physics_triggers.cpp; queries in
// physics_queries.cpp; wheels in wheel_solver.cpp.
struct World {
    World();
    ~World();

    // Components call these from their hooks.
    BodyRecord& Register(Rigidbody& body);
    ColliderRecord& Register(Collider& collider);
    WheelRecord& Register(WheelCollider& wheel);
    void Forget(BodyRecord& record);
    void Forget(ColliderRecord& record);
    void Forget(WheelRecord& record);
    void StructureChanged() { structureDirty = true; }

    // Brings every change of game code into Bullet: before each step and each query.
    void Flush();
    void Step(float dt);
    void DeliverTriggers();
    void FreeUnused();

    // Query helpers.
    ColliderRecord* ColliderOfChild(const BodyRecord& body, int partId, int index) const;
    ColliderRecord* ColliderOf(const btCollisionObject* object, int partId, int index) const;
    ColliderRecord* ColliderOfWrapper(const btCollisionObjectWrapper* wrapper) const;
    static bool ShouldPair(const ObjectTag& a, const ObjectTag& b);

    // Structure.
    void ResolveStructure();
    BodyRecord* OwnerOf(const Component& component) const;
    void Place(ColliderRecord& record, Placement placement, BodyRecord* owner);
    void Unplace(ColliderRecord& record);
    void AddBody(BodyRecord& record);
    void RemoveBody(BodyRecord& record);
    void RebuildCompound(BodyRecord& record);
    void ApplySettings(BodyRecord& record);

    // Shapes and poses.
    void BuildShape(ColliderRecord& record);
    // A fresh build of a surface the spare holds (a reload): takes the spare over instead.
    bool ReuseSpareSurface(ColliderRecord& record, const MeshCollider& meshCollider);
    // The surface Physics::PrepareSurface built, when it is of the triangles assigned now.
    std::shared_ptr<MeshSurface> TakePrepared(const MeshCollider& meshCollider);
    bool BuildSurface(ColliderRecord& record); // mesh colliders; false when it has none
    btTransform OwnPose(const ColliderRecord& record) const;
    btTransform LocalInBody(const ColliderRecord& record) const;
    void SyncIn();
    void SyncBodiesIn();
    void SyncColliderIn(ColliderRecord& record);
    // A mesh collider's surface changed: old contacts go, bodies over the moved part wake.
    void SurfaceMoved(ColliderRecord& record, const MeshCollider& meshCollider);
    void SyncOut();
    void WakeBodiesNear(const btVector3& aabbMin, const btVector3& aabbMax);

    // Wheels and triggers.
    // Game code's pushes and every body's wheels, in the order of the bodies.
    void PushBodiesAndWheels(float dt);
    void GatherTriggers();

    template <class T> void Trash(std::unique_ptr<T> item) {
        if (item) {
            trash.push_back(std::shared_ptr<void>(std::move(item)));
        }
    }
    template <class T> void Trash(std::shared_ptr<T> item) {
        if (item) {
            trash.push_back(std::move(item));
        }
    }

    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics;
    std::unique_ptr<btOverlapFilterCallback> filter;

    std::vector<std::unique_ptr<BodyRecord>> bodies;
    std::vector<std::unique_ptr<ColliderRecord>> colliders;
    std::vector<std::unique_ptr<WheelRecord>> wheels;
    std::vector<BodyRecord*> bodyOrder;       // simulated bodies, parents before children
    std::vector<std::shared_ptr<void>> trash; // freed at the safe point
    // The last large surface whose collider went (the play plane of the attempt before): a
    // reload that assigns the same triangles takes it back, refitted where the vertices differ,
    // instead of building its tree anew.
    std::shared_ptr<MeshSurface> spareSurface;
    std::unique_ptr<PreparedSurface> prepared; // until a collider takes it or the scene goes
    std::uint64_t lastId = 0;
    // Grows whenever a mesh tree may have been refitted, rebuilt or freed: ray groups' stretches
    // found before it grew no longer hold.
    std::uint64_t surfaceEpoch = 0;
    std::uint64_t placements = 1; // grows at every Place and Unplace
    bool structureDirty = true;

    std::set<TriggerPair> touching; // trigger pairs in contact after the last step
    std::vector<TriggerEvent> pendingEnters;

    btVector3 gravity{0.0f, -9.81f, 0.0f};
    std::int64_t nonFiniteResets = 0;
    float lastDt = 0.02f;
};

// The world of the running PhysicsWorld, or nullptr.
World* CurrentWorld();

} // namespace Engine::PhysicsDetail
