#include "platform/physics/physics_world.h"

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/runtime.h"
#include "platform/core/scene.h"
#include "platform/core/transform.h"
#include "platform/physics/physics_internal.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace Engine {

PhysicsWorld* PhysicsWorld::s_current = nullptr;

namespace PhysicsDetail {

namespace {

constexpr float kMinShapeExtent = 1.0e-3f; // metres: a shape shrunk to nothing keeps this much
constexpr float kMaxLinearSpeed = 1.0e5f;  // m/s: far beyond any game speed, well inside float
constexpr int kBroadphaseAll = btBroadphaseProxy::AllFilter;

bool Finite(const btVector3& v) {
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}
bool Finite(const btQuaternion& q) {
    return std::isfinite(q.x()) && std::isfinite(q.y()) && std::isfinite(q.z()) &&
           std::isfinite(q.w());
}

glm::vec3 Abs(const glm::vec3& v) {
    return {std::abs(v.x), std::abs(v.y), std::abs(v.z)};
}

glm::vec3 SafeScale(const glm::vec3& scale) {
    glm::vec3 result = scale;
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(result[i])) {
            result[i] = 1.0f;
        }
    }
    return result;
}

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

float BodyRecord::SimulatedMass() const {
    if (body == nullptr) {
        return 1.0f;
    }
    return std::clamp(body->m_mass, Rigidbody::MinMass, Rigidbody::MaxSimulatedMass);
}

btVector3 BodyRecord::CenterOfMassOffset() const {
    const glm::vec3 scale = SafeScale(body->transform().lossyScale());
    return ToBt(body->m_centerOfMass * scale);
}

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
    dynamics->setForceUpdateAllAabbs(false);
    filter = std::make_unique<PairFilter>();
    dynamics->getPairCache()->setOverlapFilterCallback(filter.get());
    s_world = this;
}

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

void World::Forget(BodyRecord& record) {
    record.body = nullptr;
    structureDirty = true;
}
void World::Forget(ColliderRecord& record) {
    record.collider = nullptr;
    structureDirty = true;
}
void World::Forget(WheelRecord& record) {
    record.wheel = nullptr;
    structureDirty = true;
}

// ---------------------------------------------------------------------------------------------
// Structure: which collider belongs to which body, what is in the Bullet world

BodyRecord* World::OwnerOf(const Component& component) const {
    for (const Transform* at = &component.transform(); at != nullptr; at = at->parent()) {
        if (const Rigidbody* body = at->gameObject().GetComponent<Rigidbody>()) {
            BodyRecord* record = body->m_record;
            return record != nullptr && record->inWorld ? record : nullptr;
        }
    }
    return nullptr;
}

bool World::ShouldPair(const ObjectTag& a, const ObjectTag& b) {
    const BodyRecord* bodyA = a.body;
    const BodyRecord* bodyB = b.body;
    if (bodyA != nullptr && bodyA == bodyB) {
        return false; // parts of one body never meet
    }
    const bool triggerA = a.kind == ObjectKind::Trigger;
    const bool triggerB = b.kind == ObjectKind::Trigger;
    if (triggerA || triggerB) {
        return bodyA != nullptr || bodyB != nullptr;
    }
    const bool dynamicA =
        a.kind == ObjectKind::Body && bodyA->body != nullptr && !bodyA->kinematicInWorld;
    const bool dynamicB =
        b.kind == ObjectKind::Body && bodyB->body != nullptr && !bodyB->kinematicInWorld;
    return dynamicA || dynamicB;
}

void World::AddBody(BodyRecord& record) {
    Rigidbody& body = *record.body;
    if (!record.rb) {
        record.compound = std::make_unique<btCompoundShape>(true, 4);
        btRigidBody::btRigidBodyConstructionInfo info(record.SimulatedMass(), nullptr,
                                                      record.compound.get());
        record.rb = std::make_unique<btRigidBody>(info);
        record.rb->setUserPointer(&record.tag);
        record.lastGood = record.FrameFromTransform();
    }
    // Written back when the body left the simulation, or set by game code before it came in.
    record.rb->setLinearVelocity(ToBt(body.m_velocity));
    record.rb->setAngularVelocity(ToBt(body.m_angularVelocity));
    record.kinematicInWorld = body.m_isKinematic;
    btRigidBody& rb = *record.rb;
    rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    int flags = rb.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (record.kinematicInWorld) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    }
    rb.setCollisionFlags(flags);
    const btTransform frame = record.FrameFromTransform();
    rb.setWorldTransform(frame);
    rb.setInterpolationWorldTransform(frame);
    record.seenVersion = body.transform().version();
    record.seenScale = body.transform().lossyScale();
    record.compoundDirty = true;
    record.settingsDirty = true;
    ApplySettings(record);
    dynamics->addRigidBody(&rb, btBroadphaseProxy::DefaultFilter, kBroadphaseAll);
    if (record.kinematicInWorld) {
        rb.setActivationState(DISABLE_DEACTIVATION);
    } else if (body.m_wantsSleep) {
        rb.setActivationState(ISLAND_SLEEPING);
    } else {
        rb.forceActivationState(ACTIVE_TAG);
        rb.activate(true);
    }
    body.m_wantsSleep = false;
    record.inWorld = true;
}

void World::RemoveBody(BodyRecord& record) {
    if (!record.inWorld) {
        return;
    }
    if (record.body != nullptr) {
        // Kept on the component, so a body enabled again goes on as it was.
        record.body->m_velocity = ToGlm(record.rb->getLinearVelocity());
        record.body->m_angularVelocity = ToGlm(record.rb->getAngularVelocity());
    }
    dynamics->removeRigidBody(record.rb.get());
    record.inWorld = false;
}

void World::Unplace(ColliderRecord& record) {
    if (record.placement == Placement::Own && record.inWorld) {
        dynamics->removeCollisionObject(record.object.get());
    }
    record.inWorld = false;
    if (record.placement == Placement::CompoundChild && record.owner != nullptr) {
        record.owner->compoundDirty = true;
    }
    record.placement = Placement::None;
    record.owner = nullptr;
    record.tag.body = nullptr;
    record.childIndex = -1;
}

void World::Place(ColliderRecord& record, Placement placement, BodyRecord* owner) {
    record.placement = placement;
    record.owner = owner;
    record.tag.body = owner;
    if (record.shapeDirty || record.shape == nullptr) {
        BuildShape(record);
    }
    if (placement == Placement::CompoundChild) {
        owner->compoundDirty = true;
        return;
    }
    if (placement != Placement::Own || record.shape == nullptr) {
        return;
    }
    if (!record.object) {
        record.object = std::make_unique<btCollisionObject>();
        record.object->setUserPointer(&record.tag);
    }
    btCollisionObject& object = *record.object;
    const bool trigger = record.collider->m_isTrigger;
    record.tag.kind = trigger ? ObjectKind::Trigger : ObjectKind::Static;
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (trigger) {
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    }
    object.setCollisionFlags(flags);
    object.setCollisionShape(record.shape);
    object.setWorldTransform(OwnPose(record));
    object.setFriction(record.collider->m_friction);
    object.setRestitution(record.collider->m_bounciness);
    // Triggers meet sleeping bodies too; plain static objects only wake ones.
    object.forceActivationState(trigger ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    dynamics->addCollisionObject(&object, btBroadphaseProxy::StaticFilter, kBroadphaseAll);
    record.seenVersion = record.collider->transform().version();
    record.inWorld = true;
}

void World::ResolveStructure() {
    structureDirty = false;
    for (auto& record : bodies) {
        const bool wanted = record->body != nullptr && record->body->isActiveAndEnabled();
        const bool kinematicChanged = record->inWorld && record->body != nullptr &&
                                      record->body->m_isKinematic != record->kinematicInWorld;
        if (record->inWorld && (!wanted || kinematicChanged)) {
            RemoveBody(*record);
        }
        if (wanted && !record->inWorld) {
            AddBody(*record);
        }
    }
    for (auto& record : colliders) {
        Collider* collider = record->collider;
        Placement placement = Placement::None;
        BodyRecord* owner = nullptr;
        if (collider != nullptr && collider->isActiveAndEnabled()) {
            owner = OwnerOf(*collider);
            const bool onBodyObject = owner != nullptr || collider->attachedRigidbody() != nullptr;
            const bool underBody = onBodyObject || [&] {
                for (const Transform* at = collider->transform().parent(); at != nullptr;
                     at = at->parent()) {
                    if (at->gameObject().GetComponent<Rigidbody>() != nullptr) {
                        return true;
                    }
                }
                return false;
            }();
            if (underBody && owner == nullptr) {
                placement = Placement::None; // its body is not simulated, so neither is it
            } else if (collider->m_isTrigger || owner == nullptr) {
                placement = Placement::Own;
            } else {
                placement = Placement::CompoundChild;
            }
        }
        const bool triggerChanged =
            record->placement == Placement::Own && collider != nullptr &&
            (record->tag.kind == ObjectKind::Trigger) != collider->m_isTrigger;
        if (placement != record->placement || owner != record->owner || triggerChanged) {
            Unplace(*record);
            if (placement != Placement::None) {
                Place(*record, placement, owner);
            }
        }
    }
    for (auto& record : wheels) {
        record->owner = record->wheel != nullptr && record->wheel->isActiveAndEnabled()
                            ? OwnerOf(*record->wheel)
                            : nullptr;
        if (record->wheel != nullptr && record->wheel->isActiveAndEnabled() &&
            record->owner == nullptr && !record->reportedNoBody) {
            record->reportedNoBody = true;
            Log::Error("WheelCollider " + record->wheel->name() +
                       " has no simulated Rigidbody on its object or above it");
        }
    }

    bodyOrder.clear();
    for (auto& record : bodies) {
        if (record->inWorld) {
            record->depth = 0;
            for (const Transform* at = record->body->transform().parent(); at != nullptr;
                 at = at->parent()) {
                ++record->depth;
            }
            record->wheels.clear();
            bodyOrder.push_back(record.get());
        }
    }
    std::stable_sort(bodyOrder.begin(), bodyOrder.end(),
                     [](const BodyRecord* a, const BodyRecord* b) { return a->depth < b->depth; });
    for (auto& record : wheels) {
        if (record->owner != nullptr) {
            record->owner->wheels.push_back(record.get());
        }
    }
    for (auto& record : colliders) {
        // A collider enabled while its owner changed must land in the right compound.
        if (record->placement == Placement::CompoundChild && record->owner != nullptr &&
            std::find(record->owner->children.begin(), record->owner->children.end(),
                      record.get()) == record->owner->children.end()) {
            record->owner->compoundDirty = true;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Shapes

namespace {

// How far below a mesh its tree's quantised bounds reach: holes cut into a flat plane, even
// several over one another, stay inside them and are refitted, never re-quantised.
constexpr float kRoomBelowMesh = 1000.0f;

// A cube around the mesh, reaching kRoomBelowMesh under its lowest point. Only the tree's boxes
// are quantised (never the triangles), so the coarser steps of a tall box cost no accuracy.
void QuantizedBounds(const Bounds& local, btVector3& low, btVector3& high) {
    const glm::vec3 half(std::max({local.extents.x, local.extents.y, local.extents.z}) + 1.0f);
    glm::vec3 bottom = local.center - half;
    bottom.y = std::min(bottom.y, local.min().y - kRoomBelowMesh);
    low = ToBt(bottom);
    high = ToBt(local.center + half);
}

} // namespace

void RefittableMeshShape::RefitRegion(const btVector3& low, const btVector3& high) {
    // Bullet's partialRefitTree refits only whole subtrees and leaves the nodes above them as
    // they were, so lowered triangles would fall out of every query. Walk from the root instead,
    // into each node whose box meets the region (it held the moved triangles' old places), and
    // rebuild the boxes bottom-up.
    btOptimizedBvh* bvh = getOptimizedBvh();
    unsigned short queryLow[3];
    unsigned short queryHigh[3];
    bvh->quantize(queryLow, low, 0);
    bvh->quantize(queryHigh, high, 1);
    QuantizedNodeArray& nodes = bvh->getQuantizedNodeArray();
    btStridingMeshInterface* mesh = getMeshInterface();
    struct Visit {
        int node;
        bool childrenDone;
    };
    std::vector<Visit> stack{{0, false}};
    while (!stack.empty()) {
        const Visit visit = stack.back();
        stack.pop_back();
        if (visit.childrenDone) {
            bvh->updateBvhNodes(mesh, visit.node, visit.node + 1, 0); // the children's union
            continue;
        }
        const btQuantizedBvhNode& node = nodes[visit.node];
        if (testQuantizedAabbAgainstQuantizedAabb(queryLow, queryHigh, node.m_quantizedAabbMin,
                                                  node.m_quantizedAabbMax) == 0) {
            continue;
        }
        if (node.isLeafNode()) {
            bvh->updateBvhNodes(mesh, visit.node, visit.node + 1, 0);
            continue;
        }
        const int left = visit.node + 1;
        const int right = left + (nodes[left].isLeafNode() ? 1 : nodes[left].getEscapeIndex());
        stack.push_back({visit.node, true});
        stack.push_back({left, false});
        stack.push_back({right, false});
    }
    // The subtree headers (Bullet's cache-friendly walk and serialisation read them).
    BvhSubtreeInfoArray& subtrees = bvh->getSubtreeInfoArray();
    for (int i = 0; i < subtrees.size(); ++i) {
        btBvhSubtreeInfo& subtree = subtrees[i];
        if (testQuantizedAabbAgainstQuantizedAabb(queryLow, queryHigh, subtree.m_quantizedAabbMin,
                                                  subtree.m_quantizedAabbMax) != 0) {
            subtree.setAabbFromQuantizeNode(nodes[subtree.m_rootNodeIndex]);
        }
    }
    m_localAabbMin.setMin(low);
    m_localAabbMax.setMax(high);
}

bool World::BuildSurface(ColliderRecord& record) {
    auto* meshCollider = dynamic_cast<MeshCollider*>(record.collider);
    if (meshCollider == nullptr) {
        return false;
    }
    if (record.surface && record.surfaceVersion == meshCollider->m_surfaceVersion) {
        return record.surface->shape != nullptr;
    }
    record.surfaceVersion = meshCollider->m_surfaceVersion;
    if (meshCollider->m_triangles.empty()) {
        Trash(std::move(record.surface));
        return false;
    }
    ++meshCollider->m_rebuildCount;
    const Bounds& local = meshCollider->m_localBounds;
    record.movedRegion = false;

    // Same triangles, moved vertices (the hole cutter): refit only the part of the tree whose
    // triangles moved. The surface is the same as a fresh build's; only the tree's split planes
    // stay where they were.
    MeshSurface* old = record.surface.get();
    if (old != nullptr && !meshCollider->m_topologyChanged &&
        old->vertices.size() == meshCollider->m_vertices.size()) {
        const std::size_t first = meshCollider->m_movedFirst;
        const std::size_t end = std::min(meshCollider->m_movedEnd, old->vertices.size());
        meshCollider->m_movedFirst = meshCollider->m_movedEnd = 0;
        if (first >= end) {
            return true;
        }
        std::copy(meshCollider->m_vertices.begin() + static_cast<std::ptrdiff_t>(first),
                  meshCollider->m_vertices.begin() + static_cast<std::ptrdiff_t>(end),
                  old->vertices.begin() + static_cast<std::ptrdiff_t>(first));
        const btVector3 slack(0.01f, 0.01f, 0.01f);
        const btVector3 low = ToBt(meshCollider->m_movedLow) - slack;
        const btVector3 high = ToBt(meshCollider->m_movedHigh) + slack;
        record.movedRegion = true;
        record.movedLow = meshCollider->m_movedLow;
        record.movedHigh = meshCollider->m_movedHigh;
        const bool inside = low.x() >= old->quantizedMin.x() && low.y() >= old->quantizedMin.y() &&
                            low.z() >= old->quantizedMin.z() && high.x() <= old->quantizedMax.x() &&
                            high.y() <= old->quantizedMax.y() && high.z() <= old->quantizedMax.z();
        if (inside) {
            old->shape->RefitRegion(low, high);
        } else {
            // Moved out of the quantised bounds: new bounds, every node refitted.
            QuantizedBounds(local, old->quantizedMin, old->quantizedMax);
            old->shape->refitTree(old->quantizedMin, old->quantizedMax);
        }
        return true;
    }
    meshCollider->m_topologyChanged = false;
    meshCollider->m_movedFirst = meshCollider->m_movedEnd = 0;
    auto surface = std::make_shared<MeshSurface>();
    surface->vertices = meshCollider->m_vertices;
    surface->triangles = meshCollider->m_triangles;
    QuantizedBounds(local, surface->quantizedMin, surface->quantizedMax);
    surface->array = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(surface->triangles.size() / 3), surface->triangles.data(),
        static_cast<int>(3 * sizeof(std::int32_t)), static_cast<int>(surface->vertices.size()),
        &surface->vertices[0].x, static_cast<int>(sizeof(glm::vec3)));
    surface->shape = std::make_unique<RefittableMeshShape>(
        surface->array.get(), surface->quantizedMin, surface->quantizedMax);
    Trash(std::move(record.surface));
    record.surface = std::move(surface);
    return true;
}

void World::BuildShape(ColliderRecord& record) {
    Collider* collider = record.collider;
    btCollisionShape* previous = record.shape;
    Trash(std::move(record.ownedShape));
    record.shape = nullptr;
    record.shapeDirty = false;
    if (collider == nullptr) {
        return;
    }
    const glm::vec3 scale = SafeScale(collider->transform().lossyScale());
    const glm::vec3 size = Abs(scale);
    record.shapeScale = scale;
    auto atLeast = [](float value) { return std::max(value, kMinShapeExtent); };

    if (auto* box = dynamic_cast<BoxCollider*>(collider)) {
        const glm::vec3 half = 0.5f * Abs(box->size()) * size;
        record.ownedShape = std::make_unique<btBoxShape>(
            btVector3(atLeast(half.x), atLeast(half.y), atLeast(half.z)));
    } else if (auto* sphere = dynamic_cast<SphereCollider*>(collider)) {
        const float largest = std::max({size.x, size.y, size.z});
        record.ownedShape = std::make_unique<btSphereShape>(atLeast(sphere->radius() * largest));
    } else if (auto* capsule = dynamic_cast<CapsuleCollider*>(collider)) {
        const int axis = capsule->direction();
        const int other1 = (axis + 1) % 3;
        const int other2 = (axis + 2) % 3;
        const float radius = atLeast(capsule->radius() * std::max(size[other1], size[other2]));
        const float height = std::max(capsule->height() * size[axis], 2.0f * radius);
        const float straight = std::max(height - 2.0f * radius, 0.0f);
        if (axis == 0) {
            record.ownedShape = std::make_unique<btCapsuleShapeX>(radius, straight);
        } else if (axis == 2) {
            record.ownedShape = std::make_unique<btCapsuleShapeZ>(radius, straight);
        } else {
            record.ownedShape = std::make_unique<btCapsuleShape>(radius, straight);
        }
    } else if (dynamic_cast<MeshCollider*>(collider) != nullptr) {
        if (!BuildSurface(record)) {
            record.shape = nullptr;
        } else if (scale == glm::vec3(1.0f)) {
            record.shape = record.surface->shape.get();
        } else {
            glm::vec3 safe = scale;
            for (int i = 0; i < 3; ++i) {
                if (std::abs(safe[i]) < kMinShapeExtent) {
                    safe[i] = safe[i] < 0.0f ? -kMinShapeExtent : kMinShapeExtent;
                }
            }
            record.ownedShape = std::make_unique<btScaledBvhTriangleMeshShape>(
                record.surface->shape.get(), ToBt(safe));
        }
    }
    if (record.ownedShape) {
        record.shape = record.ownedShape.get();
    }

    if (record.placement == Placement::CompoundChild && record.owner != nullptr) {
        record.owner->compoundDirty = true;
    } else if (record.placement == Placement::Own && record.object) {
        if (record.shape == nullptr) {
            if (record.inWorld) {
                dynamics->removeCollisionObject(record.object.get());
                record.inWorld = false;
            }
        } else {
            record.object->setCollisionShape(record.shape);
            record.object->setFriction(collider->m_friction);
            record.object->setRestitution(collider->m_bounciness);
            if (!record.inWorld) {
                record.object->setWorldTransform(OwnPose(record));
                dynamics->addCollisionObject(record.object.get(), btBroadphaseProxy::StaticFilter,
                                             kBroadphaseAll);
                record.inWorld = true;
            } else if (previous != record.shape) {
                // Cached contact algorithms belong to the old shape.
                dynamics->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(
                    record.object->getBroadphaseHandle(), dispatcher.get());
            }
            dynamics->updateSingleAabb(record.object.get());
        }
    }
}

btTransform World::OwnPose(const ColliderRecord& record) const {
    const Transform& transform = record.collider->transform();
    btTransform pose(ToBt(transform.rotation()), ToBt(transform.position()));
    glm::vec3 center{0.0f};
    if (const auto* box = dynamic_cast<const BoxCollider*>(record.collider)) {
        center = box->center();
    } else if (const auto* sphere = dynamic_cast<const SphereCollider*>(record.collider)) {
        center = sphere->center();
    } else if (const auto* capsule = dynamic_cast<const CapsuleCollider*>(record.collider)) {
        center = capsule->center();
    }
    pose.setOrigin(pose(ToBt(center * SafeScale(transform.lossyScale()))));
    return pose;
}

btTransform World::LocalInBody(const ColliderRecord& record) const {
    const BodyRecord& owner = *record.owner;
    if (&record.collider->gameObject() == &owner.body->gameObject()) {
        btTransform local = OwnPose(record);
        const btTransform objectPose(ToBt(owner.body->transform().rotation()),
                                     ToBt(owner.body->transform().position()));
        // Both in the object's frame: the collider's centre, less the centre of mass.
        local = objectPose.inverse() * local;
        local.setOrigin(local.getOrigin() - owner.CenterOfMassOffset());
        local.setRotation(btQuaternion::getIdentity());
        return local;
    }
    return owner.FrameFromTransform().inverse() * OwnPose(record);
}

void World::RebuildCompound(BodyRecord& record) {
    record.compoundDirty = false;
    btCompoundShape& compound = *record.compound;
    while (compound.getNumChildShapes() > 0) {
        compound.removeChildShapeByIndex(compound.getNumChildShapes() - 1);
    }
    record.children.clear();
    for (auto& collider : colliders) {
        if (collider->placement == Placement::CompoundChild && collider->owner == &record &&
            collider->shape != nullptr) {
            collider->localInBody = LocalInBody(*collider);
            collider->childIndex = compound.getNumChildShapes();
            compound.addChildShape(collider->localInBody, collider->shape);
            record.children.push_back(collider.get());
        }
    }
    compound.recalculateLocalAabb();

    // Mass spread over the parts by volume; each part's inertia moved to the centre of mass.
    const float mass = record.SimulatedMass();
    btMatrix3x3 inertia(0, 0, 0, 0, 0, 0, 0, 0, 0);
    std::vector<float> volumes;
    float totalVolume = 0.0f;
    for (const ColliderRecord* child : record.children) {
        btVector3 low, high;
        child->shape->getAabb(btTransform::getIdentity(), low, high);
        const btVector3 extent = (high - low).absolute();
        const float volume = std::max(extent.x() * extent.y() * extent.z(), 1.0e-9f);
        volumes.push_back(volume);
        totalVolume += volume;
    }
    for (size_t i = 0; i < record.children.size(); ++i) {
        const ColliderRecord& child = *record.children[i];
        const float part = mass * volumes[i] / totalVolume;
        btVector3 local(0, 0, 0);
        const int type = child.shape->getShapeType();
        if (type == BOX_SHAPE_PROXYTYPE || type == SPHERE_SHAPE_PROXYTYPE ||
            type == CAPSULE_SHAPE_PROXYTYPE) {
            child.shape->calculateLocalInertia(part, local);
        } else {
            btVector3 low, high;
            child.shape->getAabb(btTransform::getIdentity(), low, high);
            const btVector3 e = high - low;
            local = btVector3(e.y() * e.y() + e.z() * e.z(), e.x() * e.x() + e.z() * e.z(),
                              e.x() * e.x() + e.y() * e.y()) *
                    (part / 12.0f);
        }
        const btMatrix3x3& rotation = child.localInBody.getBasis();
        const btMatrix3x3 diagonal(local.x(), 0, 0, 0, local.y(), 0, 0, 0, local.z());
        btMatrix3x3 rotated = rotation * diagonal * rotation.transpose();
        const btVector3 d = child.localInBody.getOrigin();
        const float d2 = d.length2();
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                rotated[row][column] += part * ((row == column ? d2 : 0.0f) - d[row] * d[column]);
                inertia[row][column] += rotated[row][column];
            }
        }
    }
    btVector3 diagonal(inertia[0][0], inertia[1][1], inertia[2][2]);
    if (record.children.empty()) {
        diagonal = btVector3(1, 1, 1) * (0.1f * mass); // a ball of 0.5 m
    }
    const float floor = mass * 1.0e-4f; // a vanishing shape must not make the body spin freely
    diagonal.setMax(btVector3(floor, floor, floor));
    btRigidBody& rb = *record.rb;
    if (record.kinematicInWorld) {
        rb.setMassProps(0.0f, btVector3(0, 0, 0));
    } else {
        rb.setMassProps(mass, diagonal);
    }
    rb.updateInertiaTensor();
    if (record.children.size() == 1) {
        rb.setFriction(record.children.front()->collider->m_friction);
        rb.setRestitution(record.children.front()->collider->m_bounciness);
    } else if (!record.children.empty()) {
        float friction = 0.0f;
        float restitution = 0.0f;
        for (const ColliderRecord* child : record.children) {
            friction += child->collider->m_friction;
            restitution = std::max(restitution, child->collider->m_bounciness);
        }
        rb.setFriction(friction / static_cast<float>(record.children.size()));
        rb.setRestitution(restitution);
    }
    // Fast small bodies sweep a sphere so they do not pass through the thin play plane.
    btVector3 low, high;
    compound.getAabb(btTransform::getIdentity(), low, high);
    const btVector3 extent = high - low;
    const float smallest =
        record.children.empty()
            ? 0.5f
            : std::max(std::min({extent.x(), extent.y(), extent.z()}), kMinShapeExtent);
    rb.setCcdMotionThreshold(std::max(smallest * 0.5f, kMinShapeExtent));
    rb.setCcdSweptSphereRadius(std::max(smallest * 0.4f, kMinShapeExtent));
    if (record.inWorld) {
        dynamics->updateSingleAabb(&rb);
    }
}

void World::ApplySettings(BodyRecord& record) {
    record.settingsDirty = false;
    const Rigidbody& body = *record.body;
    btRigidBody& rb = *record.rb;
    rb.setGravity(body.m_useGravity && !record.kinematicInWorld ? gravity : btVector3(0, 0, 0));
    // v /= 1 + drag * dt per step, in Bullet's (1 - d)^dt form.
    auto damping = [&](float drag) {
        if (drag <= 0.0f) {
            return 0.0f;
        }
        const double perStep = 1.0 / (1.0 + static_cast<double>(drag) * lastDt);
        return static_cast<float>(std::clamp(1.0 - std::pow(perStep, 1.0 / lastDt), 0.0, 1.0));
    };
    rb.setDamping(damping(body.m_drag), damping(body.m_angularDrag));
    const int c = body.m_constraints;
    rb.setLinearFactor(btVector3((c & FreezePositionX) ? 0.0f : 1.0f,
                                 (c & FreezePositionY) ? 0.0f : 1.0f,
                                 (c & FreezePositionZ) ? 0.0f : 1.0f));
    rb.setAngularFactor(btVector3((c & FreezeRotationX) ? 0.0f : 1.0f,
                                  (c & FreezeRotationY) ? 0.0f : 1.0f,
                                  (c & FreezeRotationZ) ? 0.0f : 1.0f));
    rb.setSleepingThresholds(0.08f, 0.1f);
    record.compoundDirty = true; // mass and inertia follow the settings
}

// ---------------------------------------------------------------------------------------------
// Flush: game code's changes into Bullet

void World::WakeBodiesNear(const btVector3& aabbMin, const btVector3& aabbMax) {
    const btVector3 slack(0.5f, 0.5f, 0.5f);
    for (BodyRecord* body : bodyOrder) {
        if (body->kinematicInWorld || body->rb->isActive()) {
            continue;
        }
        btVector3 low, high;
        body->rb->getAabb(low, high);
        if (TestAabbAgainstAabb2(low, high, aabbMin - slack, aabbMax + slack)) {
            body->rb->activate(true);
        }
    }
}

void World::SyncIn() {
    for (BodyRecord* body : bodyOrder) {
        const Transform& transform = body->body->transform();
        const glm::vec3 scale = transform.lossyScale();
        const std::uint64_t version = transform.version();
        if (scale != body->seenScale) {
            body->seenScale = scale;
            body->compoundDirty = true;
            body->seenVersion = 0; // the centre of mass moved with the scale
        }
        if (version != body->seenVersion) {
            body->seenVersion = version;
            const btTransform frame = body->FrameFromTransform();
            if (Finite(frame.getOrigin()) && Finite(frame.getRotation())) {
                body->rb->setWorldTransform(frame);
                if (!body->kinematicInWorld) {
                    // Kinematic bodies keep the old pose here: Bullet reads their speed from it.
                    body->rb->setInterpolationWorldTransform(frame);
                    body->rb->activate(true);
                }
                dynamics->updateSingleAabb(body->rb.get());
            } else {
                Log::Error("Rigidbody " + body->body->name() +
                           ": its transform is not finite; the body stays where it was");
            }
        }
    }
    for (auto& record : colliders) {
        if (record->placement == Placement::None || record->collider == nullptr) {
            continue;
        }
        const Transform& transform = record->collider->transform();
        const glm::vec3 scale = SafeScale(transform.lossyScale());
        bool rebuilt = false;
        auto* meshCollider = dynamic_cast<MeshCollider*>(record->collider);
        const bool surfaceChanged =
            meshCollider != nullptr && record->surfaceVersion != meshCollider->m_surfaceVersion;
        if (record->shapeDirty || scale != record->shapeScale || surfaceChanged) {
            BuildShape(*record);
            rebuilt = true;
        }
        if (surfaceChanged && record->shape != nullptr) {
            // Contact points remember where the old surface was: drop them with the pairs.
            btCollisionObject* object = record->placement == Placement::Own
                                            ? record->object.get()
                                            : record->owner->rb.get();
            if (object != nullptr && object->getBroadphaseHandle() != nullptr) {
                dynamics->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(
                    object->getBroadphaseHandle(), dispatcher.get());
            }
            // Bodies over the moved part fall; the rest of the surface is as it was.
            Bounds world = meshCollider->bounds();
            if (record->movedRegion) {
                const glm::mat4 matrix = transform.localToWorldMatrix();
                for (int corner = 0; corner < 8; ++corner) {
                    const glm::vec3 point((corner & 1) ? record->movedHigh.x : record->movedLow.x,
                                          (corner & 2) ? record->movedHigh.y : record->movedLow.y,
                                          (corner & 4) ? record->movedHigh.z : record->movedLow.z);
                    const glm::vec3 placed = glm::vec3(matrix * glm::vec4(point, 1.0f));
                    if (corner == 0) {
                        world = Bounds{placed, glm::vec3(0.0f)};
                    } else {
                        world.Encapsulate(placed);
                    }
                }
            }
            WakeBodiesNear(ToBt(world.min()), ToBt(world.max()));
        }
        const std::uint64_t version = transform.version();
        if (record->placement == Placement::Own && record->inWorld &&
            (version != record->seenVersion || rebuilt)) {
            record->seenVersion = version;
            record->object->setWorldTransform(OwnPose(*record));
            dynamics->updateSingleAabb(record->object.get());
            if (record->tag.kind == ObjectKind::Static) {
                btVector3 low, high;
                record->object->getCollisionShape()->getAabb(record->object->getWorldTransform(),
                                                             low, high);
                WakeBodiesNear(low, high);
            }
        } else if (record->placement == Placement::CompoundChild && record->owner != nullptr &&
                   version != record->seenVersion) {
            record->seenVersion = version;
            if (&record->collider->gameObject() != &record->owner->body->gameObject()) {
                const btTransform local = LocalInBody(*record);
                const float moved = (local.getOrigin() - record->localInBody.getOrigin()).length();
                const float turned =
                    local.getRotation().angleShortestPath(record->localInBody.getRotation());
                if (moved > 1.0e-5f || turned > 1.0e-5f) {
                    record->owner->compoundDirty = true;
                }
            }
        }
    }
    for (BodyRecord* body : bodyOrder) {
        if (body->settingsDirty) {
            ApplySettings(*body);
        }
        if (body->compoundDirty) {
            RebuildCompound(*body);
        }
    }
}

void World::Flush() {
    if (structureDirty) {
        ResolveStructure();
    }
    SyncIn();
}

// ---------------------------------------------------------------------------------------------
// The step

void World::Step(float dt) {
    lastDt = dt;
    Flush();
    for (BodyRecord* body : bodyOrder) {
        if (body->kinematicInWorld) {
            continue;
        }
        btRigidBody& rb = *body->rb;
        const bool pushed = !body->pendingForce.isZero() || !body->pendingTorque.isZero() ||
                            !body->pendingAngularAcceleration.isZero();
        if (pushed) {
            rb.activate(true);
            rb.applyCentralForce(body->pendingForce);
            rb.applyTorque(body->pendingTorque);
            rb.setAngularVelocity(rb.getAngularVelocity() +
                                  body->pendingAngularAcceleration * rb.getAngularFactor() * dt);
        }
        body->pendingForce.setZero();
        body->pendingTorque.setZero();
        body->pendingAngularAcceleration.setZero();
        if (!body->wheels.empty()) {
            SolveWheels(*body, dt);
        }
    }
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
        if (rb.getAngularVelocity().length2() > maxAngular * maxAngular) {
            rb.setAngularVelocity(rb.getAngularVelocity().normalized() * maxAngular);
        }
        if (rb.getLinearVelocity().length2() > kMaxLinearSpeed * kMaxLinearSpeed) {
            rb.setLinearVelocity(rb.getLinearVelocity().normalized() * kMaxLinearSpeed);
        }
        body->lastGood = frame;
        body->lastGoodLinear = rb.getLinearVelocity();
        body->lastGoodAngular = rb.getAngularVelocity();

        Transform& transform = body->body->transform();
        const btVector3 origin = frame.getOrigin() - frame.getBasis() * body->CenterOfMassOffset();
        transform.SetPositionAndRotation(ToGlm(origin), ToGlm(frame.getRotation()));
        body->seenVersion = transform.version();
    }
}

// ---------------------------------------------------------------------------------------------
// Triggers

ColliderRecord* World::ColliderOfChild(const BodyRecord& body, int partId, int index) const {
    if (body.children.empty()) {
        return nullptr;
    }
    if (body.children.size() == 1) {
        return body.children.front();
    }
    if (partId < 0 && index >= 0 && index < static_cast<int>(body.children.size())) {
        return body.children[static_cast<size_t>(index)];
    }
    // A triangle of a mesh part: the first mesh part stands for it.
    for (ColliderRecord* child : body.children) {
        if (dynamic_cast<MeshCollider*>(child->collider) != nullptr) {
            return child;
        }
    }
    return body.children.front();
}

ColliderRecord* World::ColliderOf(const btCollisionObject* object, int partId, int index) const {
    const auto* tag = object ? static_cast<const ObjectTag*>(object->getUserPointer()) : nullptr;
    if (tag == nullptr) {
        return nullptr;
    }
    if (tag->kind == ObjectKind::Body) {
        return ColliderOfChild(*tag->body, partId, index);
    }
    return tag->collider;
}

ColliderRecord* World::ColliderOfWrapper(const btCollisionObjectWrapper* wrapper) const {
    const auto* tag =
        static_cast<const ObjectTag*>(wrapper->getCollisionObject()->getUserPointer());
    if (tag == nullptr) {
        return nullptr;
    }
    if (tag->kind != ObjectKind::Body) {
        return tag->collider;
    }
    const btCollisionShape* compound = tag->body->compound.get();
    const btCollisionObjectWrapper* at = wrapper;
    while (at->m_parent != nullptr && at->m_parent->getCollisionShape() != compound) {
        at = at->m_parent;
    }
    if (at->m_parent != nullptr) {
        return ColliderOfChild(*tag->body, -1, at->m_index);
    }
    return ColliderOfChild(*tag->body, 0, -1);
}

void World::GatherTriggers() {
    std::set<TriggerPair> now;
    const int manifolds = dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
        const auto* tag0 = static_cast<const ObjectTag*>(manifold->getBody0()->getUserPointer());
        const auto* tag1 = static_cast<const ObjectTag*>(manifold->getBody1()->getUserPointer());
        if (tag0 == nullptr || tag1 == nullptr ||
            (tag0->kind != ObjectKind::Trigger && tag1->kind != ObjectKind::Trigger)) {
            continue;
        }
        for (int j = 0; j < manifold->getNumContacts(); ++j) {
            const btManifoldPoint& point = manifold->getContactPoint(j);
            if (point.getDistance() > 0.0f) {
                continue;
            }
            const ColliderRecord* a =
                ColliderOf(manifold->getBody0(), point.m_partId0, point.m_index0);
            const ColliderRecord* b =
                ColliderOf(manifold->getBody1(), point.m_partId1, point.m_index1);
            if (a == nullptr || b == nullptr || a == b || a->collider == nullptr ||
                b->collider == nullptr) {
                continue;
            }
            now.insert(TriggerPair{std::min(a->id, b->id), std::max(a->id, b->id)});
        }
    }
    for (const TriggerPair& pair : now) {
        if (touching.count(pair) != 0) {
            continue;
        }
        TriggerEvent event;
        for (const auto& record : colliders) {
            if (record->id == pair.a && record->collider != nullptr) {
                event.a = Ref<Collider>(record->collider);
            } else if (record->id == pair.b && record->collider != nullptr) {
                event.b = Ref<Collider>(record->collider);
            }
        }
        if (event.a && event.b) {
            pendingEnters.push_back(std::move(event));
        }
    }
    touching = std::move(now);
}

namespace {
// Every live component of an active object hears it (behaviours disabled by game code too, so a
// contact can enable them).
void TellObject(const Ref<Collider>& self, const Ref<Collider>& other) {
    if (self.IsAbsent() || other.IsAbsent()) {
        return;
    }
    GameObject& object = self->gameObject();
    if (object.IsDestroyed() || !object.activeInHierarchy()) {
        return;
    }
    std::vector<Ref<Component>> listeners;
    for (const auto& component : object.components()) {
        listeners.emplace_back(component.get());
    }
    for (const Ref<Component>& listener : listeners) {
        if (listener.IsPresent() && other.IsPresent() && object.activeInHierarchy()) {
            listener->OnTriggerEnter(*other);
        }
    }
}
} // namespace

void World::DeliverTriggers() {
    std::vector<TriggerEvent> events;
    events.swap(pendingEnters);
    for (const TriggerEvent& event : events) {
        TellObject(event.a, event.b);
        TellObject(event.b, event.a);
    }
}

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
    trash.clear();
}

} // namespace PhysicsDetail

// ---------------------------------------------------------------------------------------------
// PhysicsWorld

PhysicsWorld::PhysicsWorld(Runtime& runtime) : m_runtime(runtime) {
    if (s_current != nullptr) {
        Log::Error("A second physics world was made; the first one stays the game's world");
    }
    m_world = std::make_unique<PhysicsDetail::World>();
    if (s_current == nullptr) {
        s_current = this;
    }
    m_runtime.AddSystem(*this);
}

PhysicsWorld::~PhysicsWorld() {
    m_runtime.RemoveSystem(*this);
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

void PhysicsWorld::AfterPhysicsStep() {
    m_world->DeliverTriggers();
}

void PhysicsWorld::SafePoint() {
    m_world->FreeUnused();
}

void PhysicsWorld::SceneUnloaded(Scene& /*scene*/) {
    // The scene's components were destroyed just now and forgot their records.
    m_world->pendingEnters.clear();
    m_world->FreeUnused();
}

} // namespace Engine
