#include "platform/physics/mesh_ray.h"

#include <BulletCollision/CollisionShapes/btOptimizedBvh.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <algorithm>

namespace Engine::PhysicsDetail {

namespace {

const btQuantizedBvh* QuantizedTree(const btCollisionObject& object) {
    const btCollisionShape* shape = object.getCollisionShape();
    if (shape == nullptr || shape->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE) {
        return nullptr;
    }
    // Bullet's getters are not const; nothing is changed through them.
    auto* mesh = static_cast<btBvhTriangleMeshShape*>(const_cast<btCollisionShape*>(shape));
    btOptimizedBvh* tree = mesh->getOptimizedBvh();
    return tree != nullptr && tree->isQuantized() ? tree : nullptr;
}

// Bullet keeps its ray walk over a stretch of the tree protected; the walk is named through a
// subclass (a member pointer needs no object of it).
struct TreeWalk : btQuantizedBvh {
    using btQuantizedBvh::walkStacklessQuantizedTreeAgainstRay;
};

// The node count of the tree: the root's subtree.
int TreeEnd(const btQuantizedBvh& tree) {
    const auto& nodes = const_cast<btQuantizedBvh&>(tree).getQuantizedNodeArray();
    if (nodes.size() == 0) {
        return 0;
    }
    return nodes[0].isLeafNode() ? 1 : nodes[0].getEscapeIndex();
}

// Reports each triangle of a visited leaf, read as Bullet's mesh shape reads it.
struct TriangleReader final : btNodeOverlapCallback {
    TriangleReader(btTriangleCallback& callback, btStridingMeshInterface& mesh)
        : callback(callback), mesh(mesh) {}

    void processNode(int part, int triangleIndex) override {
        const unsigned char* vertexBase = nullptr;
        int vertexCount = 0;
        PHY_ScalarType vertexType = PHY_FLOAT;
        int stride = 0;
        const unsigned char* indexBase = nullptr;
        int indexStride = 0;
        int faceCount = 0;
        PHY_ScalarType indexType = PHY_INTEGER;
        mesh.getLockedReadOnlyVertexIndexBase(&vertexBase, vertexCount, vertexType, stride,
                                              &indexBase, indexStride, faceCount, indexType, part);
        const unsigned char* face = indexBase + triangleIndex * indexStride;
        const btVector3& scaling = mesh.getScaling();
        btVector3 triangle[3];
        for (int j = 2; j >= 0; --j) {
            unsigned int index = 0;
            switch (indexType) {
            case PHY_SHORT:
                index = reinterpret_cast<const unsigned short*>(face)[j];
                break;
            case PHY_UCHAR:
                index = face[j];
                break;
            default:
                index = reinterpret_cast<const unsigned int*>(face)[j];
                break;
            }
            if (vertexType == PHY_FLOAT) {
                const auto* v = reinterpret_cast<const float*>(vertexBase + index * stride);
                triangle[j].setValue(v[0] * scaling.getX(), v[1] * scaling.getY(),
                                     v[2] * scaling.getZ());
            } else {
                const auto* v = reinterpret_cast<const double*>(vertexBase + index * stride);
                triangle[j].setValue(btScalar(v[0]) * scaling.getX(),
                                     btScalar(v[1]) * scaling.getY(),
                                     btScalar(v[2]) * scaling.getZ());
            }
        }
        mesh.unLockReadOnlyVertexBase(part);
        callback.processTriangle(triangle, part, triangleIndex);
    }

    btTriangleCallback& callback;
    btStridingMeshInterface& mesh;
};

// A triangle hit handed on in world space, as Bullet's world ray test hands it on.
struct Bridge final : btTriangleRaycastCallback {
    Bridge(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& result,
           const btCollisionObject& object)
        : btTriangleRaycastCallback(from, to, result.m_flags), result(result), object(object) {}

    btScalar reportHit(const btVector3& normal, btScalar fraction, int part,
                       int triangleIndex) override {
        btCollisionWorld::LocalShapeInfo shape;
        shape.m_shapePart = part;
        shape.m_triangleIndex = triangleIndex;
        const btVector3 worldNormal = object.getWorldTransform().getBasis() * normal;
        btCollisionWorld::LocalRayResult ray(&object, &shape, worldNormal, fraction);
        return result.addSingleResult(ray, true);
    }

    btCollisionWorld::RayResultCallback& result;
    const btCollisionObject& object;
};

} // namespace

void MeshRayGroup::Clear() {
    m_ends.clear();
    m_object = nullptr;
}

void MeshRayGroup::Include(const btVector3& from, const btVector3& to) {
    m_ends.push_back(from);
    m_ends.push_back(to);
    m_object = nullptr;
}

// The stretch of the tree from the first to the last leaf whose box meets the box round the
// group's rays (in the object's space, reached as Bullet reaches it). Quantising is monotone, so
// every leaf a ray of the group would visit is among them.
void MeshRayGroup::Locate(const btCollisionObject& object, const btQuantizedBvh& tree) {
    m_object = &object;
    m_first = m_end = 0;
    const btTransform toLocal = object.getWorldTransform().inverse();
    btVector3 low(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
    btVector3 high(-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT);
    for (const btVector3& end : m_ends) {
        const btVector3 local = toLocal * end;
        low.setMin(local);
        high.setMax(local);
    }
    if (m_ends.empty()) {
        return;
    }
    unsigned short queryLow[3];
    unsigned short queryHigh[3];
    tree.quantizeWithClamp(queryLow, low, 0);
    tree.quantizeWithClamp(queryHigh, high, 1);
    const auto& nodes = const_cast<btQuantizedBvh&>(tree).getQuantizedNodeArray();
    const int end = TreeEnd(tree);
    int first = end;
    int last = -1;
    int index = 0;
    while (index < end) {
        const btQuantizedBvhNode& node = nodes[index];
        const bool meets =
            testQuantizedAabbAgainstQuantizedAabb(queryLow, queryHigh, node.m_quantizedAabbMin,
                                                  node.m_quantizedAabbMax) != 0;
        if (node.isLeafNode()) {
            if (meets) {
                first = std::min(first, index);
                last = index;
            }
            ++index;
        } else {
            index += meets ? 1 : node.getEscapeIndex();
        }
    }
    if (last >= first) {
        m_first = first;
        m_end = last + 1;
    }
}

bool MeshRayGroup::Test(const btCollisionObject& object, const btVector3& from, const btVector3& to,
                        btCollisionWorld::RayResultCallback& result) {
    const btQuantizedBvh* tree = QuantizedTree(object);
    if (tree == nullptr) {
        return false;
    }
    if (m_object != &object) {
        Locate(object, *tree);
    }
    if (m_first >= m_end) {
        return true; // no leaf meets the group's box: no ray of it hits the mesh
    }
    const btTransform toLocal = object.getWorldTransform().inverse();
    const btVector3 localFrom = toLocal * from;
    const btVector3 localTo = toLocal * to;
    Bridge bridge(localFrom, localTo, result, object);
    bridge.m_hitFraction = result.m_closestHitFraction;
    auto* shape = static_cast<btBvhTriangleMeshShape*>(
        const_cast<btCollisionShape*>(object.getCollisionShape()));
    TriangleReader reader(bridge, *shape->getMeshInterface());
    const btVector3 zero(0, 0, 0);
    (tree->*&TreeWalk::walkStacklessQuantizedTreeAgainstRay)(&reader, localFrom, localTo, zero,
                                                             zero, m_first, m_end);
    return true;
}

} // namespace Engine::PhysicsDetail
