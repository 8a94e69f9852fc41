// Shapes: collider shapes, mesh surfaces and their trees, poses, and each body's compound with
// its mass and inertia.

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/physics/physics_internal.h"
#include "platform/physics/physics_math.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace Engine::PhysicsDetail {

namespace {

// How far below a mesh its tree's quantised bounds reach: holes cut into a flat plane, even
// several over one another, stay inside them and are refitted, never re-quantised.
constexpr float kRoomBelowMesh = 1000.0f;

// A cube around the mesh, reaching kRoomBelowMesh under its lowest point. Only the tree's boxes
// are quantised (never the triangles), so the coarser steps of a tall box cost no accuracy.
void QuantizedBounds(const Bounds& local, btVector3& low, btVector3& high) {
    // The half size is the largest extent plus 1. A flat plane at the origin with extents (50, 0,
    // 50) gets half = 51, so x and z run from -51 to 51 and y from -1000 to 51.
    const glm::vec3 half(std::max({local.extents.x, local.extents.y, local.extents.z}) + 1.0f);
    glm::vec3 bottom = local.center - half;
    bottom.y = std::min(bottom.y, local.min().y - kRoomBelowMesh);
    low = ToBt(bottom);
    high = ToBt(local.center + half);
}

// The principal inertia of a body of `mass` spread over its parts by volume, each part's inertia
// moved to the centre of mass.
btVector3 CompoundInertia(const std::vector<ColliderRecord*>& children, float mass) {
    btMatrix3x3 inertia(0, 0, 0, 0, 0, 0, 0, 0, 0);
    std::vector<float> volumes;
    float totalVolume = 0.0f;
    // Each part's share needs the total volume, so volumes are gathered in a pass of their own.
    // They are those of bounding boxes, whatever the shape, and the small minimum keeps flat
    // shapes from giving a zero total.
    for (const ColliderRecord* child : children) {
        btVector3 low, high;
        child->shape->getAabb(btTransform::getIdentity(), low, high);
        const btVector3 extent = (high - low).absolute();
        const float volume = std::max(extent.x() * extent.y() * extent.z(), 1.0e-9f);
        volumes.push_back(volume);
        totalVolume += volume;
    }
    for (size_t i = 0; i < children.size(); ++i) {
        const ColliderRecord& child = *children[i];
        // With mass 10 and volumes 3 and 1, the parts weigh 7.5 and 2.5.
        const float part = mass * volumes[i] / totalVolume;
        btVector3 local(0, 0, 0);
        const int type = child.shape->getShapeType();
        if (type == BOX_SHAPE_PROXYTYPE || type == SPHERE_SHAPE_PROXYTYPE ||
            type == CAPSULE_SHAPE_PROXYTYPE) {
            child.shape->calculateLocalInertia(part, local);
        } else {
            // Bullet's triangle meshes give no usable inertia of their own, so other shapes count
            // as a solid box of their bounds: mass / 12 times the sum of the two squared sides
            // across each axis.
            btVector3 low, high;
            child.shape->getAabb(btTransform::getIdentity(), low, high);
            const btVector3 e = high - low;
            local = btVector3(e.y() * e.y() + e.z() * e.z(), e.x() * e.x() + e.z() * e.z(),
                              e.x() * e.x() + e.y() * e.y()) *
                    (part / 12.0f);
        }
        const btMatrix3x3& rotation = child.localInBody.getBasis();
        const btMatrix3x3 diagonal(local.x(), 0, 0, 0, local.y(), 0, 0, 0, local.z());
        // Turns the part's inertia from its own axes to the body's.
        btMatrix3x3 rotated = rotation * diagonal * rotation.transpose();
        const btVector3 d = child.localInBody.getOrigin();
        const float d2 = d.length2();
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                // The parallel axis theorem. A part of mass 2 at offset (3, 0, 0) adds 2 * (9 - 9)
                // = 0 about x and 2 * 9 = 18 about y and z.
                rotated[row][column] += part * ((row == column ? d2 : 0.0f) - d[row] * d[column]);
                inertia[row][column] += rotated[row][column];
            }
        }
    }
    // With no parts neither loop ran, so the division by the total volume was not reached. The
    // factor is a solid ball's 2/5 r²: 0.4 * 0.25 = 0.1.
    if (children.empty()) {
        return btVector3(1, 1, 1) * (0.1f * mass); // a ball of 0.5 m
    }
    // Bullet takes inertia as three values along the body's own axes, so only the diagonal is
    // passed on and the terms off it are dropped.
    return btVector3(inertia[0][0], inertia[1][1], inertia[2][2]);
}

} // namespace

// Needs the mesh's vertices already moved, since leaves are recomputed from them, and a region
// inside the quantised bounds, since positions outside have no quantised value. Both callers copy
// the vertices and check the bounds first.
void RefittableMeshShape::RefitRegion(const btVector3& low, const btVector3& high) {
    // Bullet's partialRefitTree refits only whole subtrees and leaves the nodes above them as
    // they were, so lowered triangles would fall out of every query. Walk from the root instead,
    // into each node whose box meets the region (it held the moved triangles' old places), and
    // rebuild the boxes bottom-up.
    btOptimizedBvh* bvh = getOptimizedBvh();
    unsigned short queryLow[3];
    unsigned short queryHigh[3];
    // The last argument picks the rounding: low goes down and high goes up, so the quantised
    // region covers the whole of the given one.
    bvh->quantize(queryLow, low, 0);
    bvh->quantize(queryHigh, high, 1);
    QuantizedNodeArray& nodes = bvh->getQuantizedNodeArray();
    btStridingMeshInterface* mesh = getMeshInterface();
    // An inner node is visited twice: once to go down into its children, and again once they are
    // done.
    struct Visit {
        int node;
        bool childrenDone;
    };
    std::vector<Visit> stack{{0, false}};
    while (!stack.empty()) {
        const Visit visit = stack.back();
        stack.pop_back();
        if (visit.childrenDone) {
            // The range holds just this node. Its box is formed from the boxes of its children,
            // which must be final by now.
            bvh->updateBvhNodes(mesh, visit.node, visit.node + 1, 0); // the children's union
            continue;
        }
        const btQuantizedBvhNode& node = nodes[visit.node];
        // The test uses the node's old box. That works because the region includes the old places
        // of the moved triangles, so each node above one of them still meets it.
        if (testQuantizedAabbAgainstQuantizedAabb(queryLow, queryHigh, node.m_quantizedAabbMin,
                                                  node.m_quantizedAabbMax) == 0) {
            continue;
        }
        if (node.isLeafNode()) {
            bvh->updateBvhNodes(mesh, visit.node, visit.node + 1, 0);
            continue;
        }
        // Nodes lie in depth-first order: the left child follows its parent, and the right child
        // follows the whole left subtree. A leaf takes one place, and an inner node's escape index
        // is its subtree's size: with the left child at 1 and escape index 5, the right one is at
        // 6.
        const int left = visit.node + 1;
        const int right = left + (nodes[left].isLeafNode() ? 1 : nodes[left].getEscapeIndex());
        // The stack is last in, first out, so the parent goes in before its children in order to
        // come out after both subtrees.
        stack.push_back({visit.node, true});
        stack.push_back({left, false});
        stack.push_back({right, false});
    }
    // The subtree headers (Bullet's cache-friendly walk and serialisation read them).
    BvhSubtreeInfoArray& subtrees = bvh->getSubtreeInfoArray();
    // Headers copy the box of their root node, so they are brought up to date only after the walk
    // has settled the nodes.
    for (int i = 0; i < subtrees.size(); ++i) {
        btBvhSubtreeInfo& subtree = subtrees[i];
        if (testQuantizedAabbAgainstQuantizedAabb(queryLow, queryHigh, subtree.m_quantizedAabbMin,
                                                  subtree.m_quantizedAabbMax) != 0) {
            subtree.setAabbFromQuantizeNode(nodes[subtree.m_rootNodeIndex]);
        }
    }
    // This box only grows here, even if the moved triangles were the outermost ones.
    // ReuseSpareSurface puts the first box back for that reason.
    m_localAabbMin.setMin(low);
    m_localAabbMax.setMax(high);
}

// `vertices` must not be empty, as the address of its first element is taken. The index array and
// the shape point into the surface's own vectors, so these are filled first and must not be
// resized later; overwriting values in place is fine.
std::shared_ptr<MeshSurface> MakeSurface(std::vector<glm::vec3> vertices,
                                         std::vector<std::int32_t> triangles, const Bounds& local) {
    auto surface = std::make_shared<MeshSurface>();
    surface->vertices = std::move(vertices);
    surface->triangles = std::move(triangles);
    QuantizedBounds(local, surface->quantizedMin, surface->quantizedMax);
    surface->array = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(surface->triangles.size() / 3), surface->triangles.data(),
        static_cast<int>(3 * sizeof(std::int32_t)), static_cast<int>(surface->vertices.size()),
        &surface->vertices[0].x, static_cast<int>(sizeof(glm::vec3)));
    surface->shape = std::make_unique<RefittableMeshShape>(
        surface->array.get(), surface->quantizedMin, surface->quantizedMax);
    // Recorded before any refit can grow the box.
    surface->builtAabbMin = surface->shape->getLocalAabbMin();
    surface->builtAabbMax = surface->shape->getLocalAabbMax();
    return surface;
}

// Gives nullptr when nothing was prepared or the content differs. A surface that does not match
// stays in place for another collider to ask for.
std::shared_ptr<MeshSurface> World::TakePrepared(const MeshCollider& meshCollider) {
    if (!prepared) {
        return nullptr;
    }
    // get() waits for the worker to finish, and leaves the future invalid. The result is therefore
    // kept in `built`, where later calls find it without waiting.
    if (prepared->building.valid()) {
        prepared->built = prepared->building.get();
    }
    // Prepared from the mesh as it was then: only the very surface assigned since is taken.
    const MeshSurface& surface = *prepared->built;
    // Vertices and triangles are compared in full, because a tree over other content would answer
    // queries wrongly.
    if (surface.vertices != meshCollider.m_vertices ||
        surface.triangles != meshCollider.m_triangles) {
        return nullptr;
    }
    std::shared_ptr<MeshSurface> taken = std::move(prepared->built);
    prepared.reset();
    return taken;
}

// On false the record is untouched and the caller has to build a surface. On true the record owns
// the former spare, with its vertices equal to the collider's.
bool World::ReuseSpareSurface(ColliderRecord& record, const MeshCollider& meshCollider) {
    if (!spareSurface || meshCollider.m_triangles.size() / 3 < kSpareSurfaceTriangles) {
        return false;
    }
    // Only the same triangles over the same quantised box: then the old tree's split planes and
    // quantisation are a fresh build's, and a refit of the vertices that differ (the holes of
    // the attempt before) gives the same tree. Another surface leaves the spare for its own.
    btVector3 quantizedMin, quantizedMax;
    QuantizedBounds(meshCollider.m_localBounds, quantizedMin, quantizedMax);
    const std::vector<glm::vec3>& vertices = meshCollider.m_vertices;
    // The cheap tests come first, so the long triangle lists are compared only when vertex count
    // and bounds already agree.
    if (spareSurface->vertices.size() != vertices.size() ||
        spareSurface->quantizedMin != quantizedMin || spareSurface->quantizedMax != quantizedMax ||
        spareSurface->triangles != meshCollider.m_triangles) {
        return false;
    }
    // The spare leaves its slot here. From now on it either goes to the record or to the trash.
    std::shared_ptr<MeshSurface> spare = std::move(spareSurface);
    // These starting values mean that nothing differs. If vertices 120 and 130 differ, they end as
    // first = 120 and end = 131, and the unchanged ones in between are copied along.
    std::size_t first = vertices.size();
    std::size_t end = 0;
    glm::vec3 low(0.0f), high(0.0f);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const glm::vec3& was = spare->vertices[i];
        const glm::vec3& now = vertices[i];
        if (was == now) {
            continue;
        }
        // The first differing vertex starts the box; growing it from zero would pull in the
        // origin. Old and new places both count, because the refit finds its nodes by the old
        // ones.
        low = first == vertices.size() ? glm::min(was, now) : glm::min(low, glm::min(was, now));
        high = first == vertices.size() ? glm::max(was, now) : glm::max(high, glm::max(was, now));
        first = std::min(first, i);
        end = i + 1;
    }
    if (first < end) {
        const btVector3 slack(0.01f, 0.01f, 0.01f);
        const btVector3 from = ToBt(low) - slack;
        const btVector3 to = ToBt(high) + slack;
        // RefitRegion cannot express places outside the quantised box, so the spare is given up
        // and the caller builds afresh.
        if (from.x() < quantizedMin.x() || from.y() < quantizedMin.y() ||
            from.z() < quantizedMin.z() || to.x() > quantizedMax.x() || to.y() > quantizedMax.y() ||
            to.z() > quantizedMax.z()) {
            Trash(std::move(spare));
            return false;
        }
        // The copy goes before the refit, which reads the vertices through the surface's index
        // array.
        std::copy(vertices.begin() + static_cast<std::ptrdiff_t>(first),
                  vertices.begin() + static_cast<std::ptrdiff_t>(end),
                  spare->vertices.begin() + static_cast<std::ptrdiff_t>(first));
        spare->shape->RefitRegion(from, to);
    }
    spare->shape->SetLocalAabb(spare->builtAabbMin, spare->builtAabbMax);
    // The old surface goes to the trash and is not freed at once, because Bullet's objects may
    // still point at its shape until the safe point.
    Trash(std::move(record.surface));
    record.surface = std::move(spare);
    return true;
}

// Brings record.surface up to date by the cheapest way that fits: keep it, refit it, take back the
// spare, take a prepared one, or build anew. True means there is a surface to make a shape from.
bool World::BuildSurface(ColliderRecord& record) {
    MeshCollider* meshCollider = record.mesh;
    if (meshCollider == nullptr) {
        return false;
    }
    // Reached when only the scale or another setting changed: the tree stays and BuildShape just
    // wraps it again.
    if (record.surface && record.surfaceVersion == meshCollider->m_surfaceVersion) {
        return record.surface->shape != nullptr;
    }
    // Stored even when the mesh turns out empty, or SyncColliderIn would see a changed surface on
    // every flush.
    record.surfaceVersion = meshCollider->m_surfaceVersion;
    ++surfaceEpoch;
    if (meshCollider->m_triangles.empty()) {
        Trash(std::move(record.surface));
        return false;
    }
    ++meshCollider->m_rebuildCount;
    const Bounds& local = meshCollider->m_localBounds;
    // Only the refit below sets this again. After any other build, SurfaceMoved wakes bodies over
    // the whole mesh.
    record.movedRegion = false;

    // Same triangles, moved vertices (the hole cutter): refit only the part of the tree whose
    // triangles moved. The surface is the same as a fresh build's; only the tree's split planes
    // stay where they were.
    MeshSurface* old = record.surface.get();
    // Refitting keeps the tree's layout, which holds only while each triangle still names the same
    // vertices and their number is unchanged.
    if (old != nullptr && !meshCollider->m_topologyChanged &&
        old->vertices.size() == meshCollider->m_vertices.size()) {
        const std::size_t first = meshCollider->m_movedFirst;
        const std::size_t end = std::min(meshCollider->m_movedEnd, old->vertices.size());
        meshCollider->m_movedFirst = meshCollider->m_movedEnd = 0;
        // The assignment moved no vertex, so the tree already fits.
        if (first >= end) {
            return true;
        }
        std::copy(meshCollider->m_vertices.begin() + static_cast<std::ptrdiff_t>(first),
                  meshCollider->m_vertices.begin() + static_cast<std::ptrdiff_t>(end),
                  old->vertices.begin() + static_cast<std::ptrdiff_t>(first));
        const btVector3 slack(0.01f, 0.01f, 0.01f);
        const btVector3 low = ToBt(meshCollider->m_movedLow) - slack;
        const btVector3 high = ToBt(meshCollider->m_movedHigh) + slack;
        // SurfaceMoved reads this region to wake only the bodies near it. It is kept without the
        // slack, since WakeBodiesNear adds its own.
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
            // The new bounds are stored in the surface, so the next inside test is made against
            // the box the tree is really quantised to.
            old->shape->refitTree(old->quantizedMin, old->quantizedMax);
        }
        return true;
    }
    // The routes below work from the complete vertex and triangle lists, so the pending partial
    // changes are covered and can be cleared.
    meshCollider->m_topologyChanged = false;
    meshCollider->m_movedFirst = meshCollider->m_movedEnd = 0;
    if (ReuseSpareSurface(record, *meshCollider)) {
        return true;
    }
    // Building here happens during a flush and holds up the step or query that asked for it, so it
    // is the last resort.
    std::shared_ptr<MeshSurface> surface = TakePrepared(*meshCollider);
    if (!surface) {
        surface = MakeSurface(meshCollider->m_vertices, meshCollider->m_triangles, local);
    }
    Trash(std::move(record.surface));
    record.surface = std::move(surface);
    return true;
}

// Replaces the record's shape with one for the collider's present size and scale, then hands it to
// whatever uses it: the owner's compound or the collider's own object. record.shape stays null
// when there is no collider or its mesh is empty.
void World::BuildShape(ColliderRecord& record) {
    ++surfaceEpoch;
    Collider* collider = record.collider;
    // Used only to tell whether the shape object changed. The old shape stays alive in the trash,
    // so a new one cannot come to lie at the same address and pass for it.
    btCollisionShape* previous = record.shape;
    Trash(std::move(record.ownedShape));
    record.shape = nullptr;
    record.shapeDirty = false;
    if (collider == nullptr) {
        return;
    }
    const glm::vec3 scale = SafeScale(collider->transform().lossyScale());
    // Boxes, spheres and capsules are symmetric, so a mirrored scale matters to them only by its
    // size. Meshes use the signed scale.
    const glm::vec3 size = Abs(scale);
    record.shapeScale = scale;
    auto atLeast = [](float value) { return std::max(value, kMinShapeExtent); };

    if (auto* box = dynamic_cast<BoxCollider*>(collider)) {
        // A box of size (2, 1, 4) under scale (1, -3, 1) gets half sides (1, 1.5, 2).
        const glm::vec3 half = 0.5f * Abs(box->size()) * size;
        record.ownedShape = std::make_unique<btBoxShape>(
            btVector3(atLeast(half.x), atLeast(half.y), atLeast(half.z)));
    } else if (auto* sphere = dynamic_cast<SphereCollider*>(collider)) {
        // A sphere cannot be stretched, so the largest axis decides: radius 0.5 under scale (1, 2,
        // 3) becomes 1.5.
        const float largest = std::max({size.x, size.y, size.z});
        record.ownedShape = std::make_unique<btSphereShape>(atLeast(sphere->radius() * largest));
    } else if (auto* capsule = dynamic_cast<CapsuleCollider*>(collider)) {
        // The remainders give the two axes across the capsule: axis 2 yields 0 and 1. The larger
        // of their scales sets the radius.
        const int axis = capsule->direction();
        const int other1 = (axis + 1) % 3;
        const int other2 = (axis + 2) % 3;
        const float radius = atLeast(capsule->radius() * std::max(size[other1], size[other2]));
        // The collider's height includes the round ends, while Bullet wants only the straight part
        // between them. Radius 0.5 and height 2 leave 1. A height of 0.6 is raised to 1 and leaves
        // 0, a plain sphere.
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
            // At scale 1 the surface's shape is used directly, and ownedShape stays empty because
            // the surface owns it.
            record.shape = record.surface->shape.get();
        } else {
            // Bullet's scaled mesh divides by the scale, so no axis may be zero. The sign
            // survives, keeping mirrored meshes mirrored: -0.0002 becomes -0.001.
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

    // The compound still points at the old shape, which the trash keeps alive until
    // RebuildCompound swaps in the new one.
    if (record.placement == Placement::CompoundChild && record.owner != nullptr) {
        record.owner->compoundDirty = true;
    } else if (record.placement == Placement::Own && record.object) {
        // Bullet cannot hold an object without a shape, so it leaves the world. The object itself
        // is kept and is added again once a shape exists.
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
                // The pose is set before adding, because Bullet computes the object's first
                // broadphase box from it.
                record.object->setWorldTransform(OwnPose(record));
                dynamics->addCollisionObject(record.object.get(), btBroadphaseProxy::StaticFilter,
                                             kBroadphaseAll);
                record.inWorld = true;
            } else if (previous != record.shape) {
                // Cached contact algorithms belong to the old shape.
                dynamics->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(
                    record.object->getBroadphaseHandle(), dispatcher.get());
            }
            // Needed even when the shape pointer is the same, as a refit can change the box of a
            // surface in place.
            dynamics->updateSingleAabb(record.object.get());
        }
    }
}

// Bullet transforms carry no scale, so the centre offset is scaled by hand before the pose turns
// and moves it. With no rotation, position (10, 0, 0), centre (1, 0, 0) and scale 2 put the origin
// at (12, 0, 0).
btTransform World::OwnPose(const ColliderRecord& record) const {
    const Transform& transform = record.collider->transform();
    btTransform pose(ToBt(transform.rotation()), ToBt(transform.position()));
    const glm::vec3 center = record.center ? *record.center : glm::vec3(0.0f);
    pose.setOrigin(pose(ToBt(center * SafeScale(transform.lossyScale()))));
    return pose;
}

// The record must have an owner. The result is relative to the body's centre of mass, the origin
// of its Bullet frame.
btTransform World::LocalInBody(const ColliderRecord& record) const {
    const BodyRecord& owner = *record.owner;
    if (&record.collider->gameObject() == &owner.body->gameObject()) {
        btTransform local = OwnPose(record);
        const btTransform objectPose(ToBt(owner.body->transform().rotation()),
                                     ToBt(owner.body->transform().position()));
        // Both in the object's frame: the collider's centre, less the centre of mass.
        local = objectPose.inverse() * local;
        local.setOrigin(local.getOrigin() - owner.CenterOfMassOffset());
        // On the same object the rotations cancel; setting the identity removes the rounding error
        // that the product leaves.
        local.setRotation(btQuaternion::getIdentity());
        return local;
    }
    return owner.FrameFromTransform().inverse() * OwnPose(record);
}

// Refills the compound from the colliders placed in it, then derives mass, inertia, friction,
// bounciness and sweep settings from the result. The shapes must be current, which is why SyncIn
// calls this after its collider pass.
void World::RebuildCompound(BodyRecord& record) {
    record.compoundDirty = false;
    btCompoundShape& compound = *record.compound;
    // Bullet fills a removed child's place with the last one, so taking them from the end moves
    // nothing.
    while (compound.getNumChildShapes() > 0) {
        compound.removeChildShapeByIndex(compound.getNumChildShapes() - 1);
    }
    record.children.clear();
    // `placements` starts at 1 and a body's copy at 0, so the first rebuild gathers the list.
    // Later ones reuse it until some collider is placed or unplaced.
    if (record.membersPlacements != placements) {
        record.members.clear();
        for (auto& collider : colliders) {
            if (collider->placement == Placement::CompoundChild && collider->owner == &record) {
                record.members.push_back(collider.get());
            }
        }
        record.membersPlacements = placements;
    }
    for (ColliderRecord* collider : record.members) {
        if (collider->shape != nullptr) {
            // Kept in the record as well, since SyncColliderIn measures later movement against it
            // and CompoundInertia reads it below.
            collider->localInBody = LocalInBody(*collider);
            // Index and `children` grow together, so a child's index in Bullet is also its place
            // in `children`. Members without a shape take no index.
            collider->childIndex = compound.getNumChildShapes();
            compound.addChildShape(collider->localInBody, collider->shape);
            record.children.push_back(collider);
        }
    }
    compound.recalculateLocalAabb();

    const float mass = record.SimulatedMass();
    btVector3 diagonal = CompoundInertia(record.children, mass);
    // A body of mass 1000 keeps at least 0.1 about each axis.
    const float floor = mass * 1.0e-4f; // a vanishing shape must not make the body spin freely
    diagonal.setMax(btVector3(floor, floor, floor));
    btRigidBody& rb = *record.rb;
    // Bullet treats mass 0 as infinite, so forces and contacts do not move a kinematic body.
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
        // Bullet keeps one friction and one bounciness per body, so the children are merged:
        // frictions 0.2 and 0.6 average to 0.4, while the highest bounciness wins.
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
    // With a smallest side of 1, sweeping starts when a step moves the body more than 0.5, using a
    // sphere of radius 0.4. That is less than half the side, so the sphere does not reach beyond
    // the body's thinnest extent.
    rb.setCcdMotionThreshold(std::max(smallest * 0.5f, kMinShapeExtent));
    rb.setCcdSweptSphereRadius(std::max(smallest * 0.4f, kMinShapeExtent));
    // The compound's box may have changed, and a query straight after the flush reads it from the
    // broadphase.
    if (record.inWorld) {
        dynamics->updateSingleAabb(&rb);
    }
}

} // namespace Engine::PhysicsDetail
