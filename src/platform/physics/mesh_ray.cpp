#include "platform/physics/mesh_ray.h"

#include "platform/physics/bullet_rounding.h"

#include <BulletCollision/CollisionShapes/btOptimizedBvh.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <algorithm>
#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Engine::PhysicsDetail {

namespace {

// The shape of an object whose shape is a triangle mesh. Bullet's getters are not const; nothing
// is changed through them.
btBvhTriangleMeshShape& MeshShape(const btCollisionObject& object) {
    return *static_cast<btBvhTriangleMeshShape*>(
        const_cast<btCollisionShape*>(object.getCollisionShape()));
}

const btQuantizedBvh* QuantizedTree(const btCollisionObject& object) {
    const btCollisionShape* shape = object.getCollisionShape();
    if (shape == nullptr || shape->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE) {
        return nullptr;
    }
    btOptimizedBvh* tree = MeshShape(object).getOptimizedBvh();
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

// One part of a mesh's arrays, held for reading as Bullet's mesh shape reads them.
class MeshPart {
public:
    MeshPart(btStridingMeshInterface& mesh, int part) : m_mesh(mesh), m_part(part) {
        int vertexCount = 0;
        int faceCount = 0;
        mesh.getLockedReadOnlyVertexIndexBase(&m_vertexBase, vertexCount, m_vertexType, m_stride,
                                              &m_indexBase, m_indexStride, faceCount, m_indexType,
                                              part);
    }
    ~MeshPart() { m_mesh.unLockReadOnlyVertexBase(m_part); }
    MeshPart(const MeshPart&) = delete;
    MeshPart& operator=(const MeshPart&) = delete;

    const unsigned char* Face(int triangleIndex) const {
        return m_indexBase + triangleIndex * m_indexStride;
    }
    unsigned int Index(int triangleIndex, int corner) const {
        const unsigned char* face = Face(triangleIndex);
        switch (m_indexType) {
        case PHY_SHORT:
            return reinterpret_cast<const unsigned short*>(face)[corner];
        case PHY_UCHAR:
            return face[corner];
        default:
            return reinterpret_cast<const unsigned int*>(face)[corner];
        }
    }
    const unsigned char* Vertex(unsigned int index) const {
        return m_vertexBase + index * m_stride;
    }

    void Read(int triangleIndex, btVector3 (&triangle)[3]) const {
        const btVector3& scaling = m_mesh.getScaling();
        for (int j = 2; j >= 0; --j) {
            const unsigned char* vertex = Vertex(Index(triangleIndex, j));
            if (m_vertexType == PHY_FLOAT) {
                const auto* v = reinterpret_cast<const float*>(vertex);
                triangle[j].setValue(v[0] * scaling.getX(), v[1] * scaling.getY(),
                                     v[2] * scaling.getZ());
            } else {
                const auto* v = reinterpret_cast<const double*>(vertex);
                triangle[j].setValue(btScalar(v[0]) * scaling.getX(),
                                     btScalar(v[1]) * scaling.getY(),
                                     btScalar(v[2]) * scaling.getZ());
            }
        }
    }

private:
    btStridingMeshInterface& m_mesh;
    int m_part;
    const unsigned char* m_vertexBase = nullptr;
    PHY_ScalarType m_vertexType = PHY_FLOAT;
    int m_stride = 0;
    const unsigned char* m_indexBase = nullptr;
    int m_indexStride = 0;
    PHY_ScalarType m_indexType = PHY_INTEGER;
};

// A triangle, read as Bullet's mesh shape reads it.
void ReadTriangle(btStridingMeshInterface& mesh, int part, int triangleIndex,
                  btVector3 (&triangle)[3]) {
    MeshPart(mesh, part).Read(triangleIndex, triangle);
}

// The leaves' triangles. Ground that lies close together lies far apart in the mesh's arrays:
// every leaf's indices are asked for before any is read, then every vertex, so the misses overlap
// instead of following one another.
void ReadTriangles(btStridingMeshInterface& mesh, std::vector<MeshRayGroup::Leaf>& leaves) {
    if (leaves.empty()) {
        return;
    }
    const int part = leaves.front().node.getPartId();
    const bool onePart = std::all_of(leaves.begin(), leaves.end(), [part](const auto& leaf) {
        return leaf.node.getPartId() == part;
    });
    if (!onePart) { // a mesh of several parts: a triangle at a time
        for (MeshRayGroup::Leaf& leaf : leaves) {
            ReadTriangle(mesh, leaf.node.getPartId(), leaf.node.getTriangleIndex(), leaf.triangle);
        }
        return;
    }
    const MeshPart arrays(mesh, part);
    for (const MeshRayGroup::Leaf& leaf : leaves) {
        __builtin_prefetch(arrays.Face(leaf.node.getTriangleIndex()));
    }
    for (const MeshRayGroup::Leaf& leaf : leaves) {
        for (int j = 0; j < 3; ++j) {
            __builtin_prefetch(arrays.Vertex(arrays.Index(leaf.node.getTriangleIndex(), j)));
        }
    }
    for (MeshRayGroup::Leaf& leaf : leaves) {
        arrays.Read(leaf.node.getTriangleIndex(), leaf.triangle);
    }
}

// Reports each triangle of a visited leaf.
struct TriangleReader final : btNodeOverlapCallback {
    TriangleReader(btTriangleCallback& callback, btStridingMeshInterface& mesh)
        : callback(callback), mesh(mesh) {}

    void processNode(int part, int triangleIndex) override {
        btVector3 triangle[3];
        ReadTriangle(mesh, part, triangleIndex, triangle);
        callback.processTriangle(triangle, part, triangleIndex);
    }

    btTriangleCallback& callback;
    btStridingMeshInterface& mesh;
};

// Bullet's quantised box test (testQuantizedAabbAgainstQuantizedAabb) of one box against many
// leaves: all six comparisons of a leaf at once where the processor has 16-bit vector compares.
class QuantizedBox {
public:
    QuantizedBox(const unsigned short* low, const unsigned short* high) {
#if defined(__SSE2__)
        // Lanes 0-2 compare the leaf's low corner with the box's high one, lanes 3-5 the box's low
        // corner with the leaf's high one; unsigned values are compared as signed past a bias.
        m_low = _mm_setr_epi16(0, 0, 0, Biased(low[0]), Biased(low[1]), Biased(low[2]), 0, 0);
        m_high = _mm_setr_epi16(Biased(high[0]), Biased(high[1]), Biased(high[2]), 0, 0, 0, 0, 0);
#else
        std::copy(low, low + 3, m_low);
        std::copy(high, high + 3, m_high);
#endif
    }

    bool Meets(const btQuantizedBvhNode& node) const {
#if defined(__SSE2__)
        static_assert(sizeof(btQuantizedBvhNode) == 16 &&
                      offsetof(btQuantizedBvhNode, m_quantizedAabbMax) == 6);
        const __m128i bits = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&node)),
                                           _mm_set1_epi16(static_cast<short>(0x8000)));
        const __m128i low =
            _mm_or_si128(_mm_and_si128(bits, _mm_setr_epi16(-1, -1, -1, 0, 0, 0, 0, 0)), m_low);
        const __m128i high =
            _mm_or_si128(_mm_and_si128(bits, _mm_setr_epi16(0, 0, 0, -1, -1, -1, 0, 0)), m_high);
        // Missed where the leaf's low corner lies past the box's high one, or the other way.
        return (_mm_movemask_epi8(_mm_cmpgt_epi16(low, high)) & 0x0fff) == 0;
#else
        return testQuantizedAabbAgainstQuantizedAabb(m_low, m_high, node.m_quantizedAabbMin,
                                                     node.m_quantizedAabbMax) != 0;
#endif
    }

private:
#if defined(__SSE2__)
    static short Biased(unsigned short value) {
        return static_cast<short>(value ^ 0x8000u);
    }
    __m128i m_low, m_high;
#else
    unsigned short m_low[3], m_high[3];
#endif
};

// Bullet's ray walk over a quantised tree (btQuantizedBvh::walkStacklessQuantizedTreeAgainstRay)
// for the given leaves alone: the ray's direction, length and box and each leaf's two tests worked
// out as the walk works them out. A node's box holds its children's and both tests only pass more
// for a bigger box, so the walk processes a leaf exactly when the leaf itself passes them; the
// leaves come in the tree's order, the walk's own. False for a ray too short for a direction (the
// walk gives it one of its own): the caller walks the tree.
bool WalkLeaves(const btQuantizedBvh& tree, const std::vector<MeshRayGroup::Leaf>& leaves,
                const std::vector<int>& meeting, btTriangleCallback& callback,
                const btVector3& from, const btVector3& to) {
    btVector3 direction = to - from;
    if (!(direction.length2() >= SIMD_EPSILON * SIMD_EPSILON)) {
        return false;
    }
    direction.safeNormalize();
    const btScalar lambdaMax = direction.dot(to - from);
    for (int i = 0; i < 3; ++i) {
        direction[i] =
            direction[i] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / direction[i];
    }
    const unsigned int sign[3] = {direction[0] < 0.0, direction[1] < 0.0, direction[2] < 0.0};
    const btVector3 zero(0, 0, 0); // a ray, not a box cast
    btVector3 rayLow = from;
    btVector3 rayHigh = from;
    rayLow.setMin(to);
    rayHigh.setMax(to);
    rayLow += zero;
    rayHigh += zero;
    unsigned short queryLow[3];
    unsigned short queryHigh[3];
    tree.quantizeWithClamp(queryLow, rayLow, 0);
    tree.quantizeWithClamp(queryHigh, rayHigh, 1);
    const QuantizedBox query(queryLow, queryHigh);
    for (const int at : meeting) {
        const MeshRayGroup::Leaf& leaf = leaves[at];
        const btQuantizedBvhNode& node = leaf.node;
        if (!query.Meets(node)) {
            continue;
        }
        btVector3 bounds[2] = {tree.unQuantize(node.m_quantizedAabbMin),
                               tree.unQuantize(node.m_quantizedAabbMax)};
        bounds[0] -= zero;
        bounds[1] -= zero;
        btScalar param = 1.0;
        if (btRayAabb2(from, direction, sign, bounds, param, 0.0f, lambdaMax)) {
            btVector3 triangle[3] = {leaf.triangle[0], leaf.triangle[1], leaf.triangle[2]};
            callback.processTriangle(triangle, node.getPartId(), node.getTriangleIndex());
        }
    }
    return true;
}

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
        const btVector3 worldNormal = TurnAsBullet(object.getWorldTransform().getBasis(), normal);
        btCollisionWorld::LocalRayResult ray(&object, &shape, worldNormal, fraction);
        return result.addSingleResult(ray, true);
    }

    btCollisionWorld::RayResultCallback& result;
    const btCollisionObject& object;
};

} // namespace

void MeshRayGroup::Clear() {
    m_ends.clear();
    m_current = -1;
}

void MeshRayGroup::Include(const btVector3& from, const btVector3& to) {
    m_ends.push_back(from);
    m_ends.push_back(to);
    m_current = -1;
}

void MeshRayGroup::SetEpoch(std::uint64_t epoch) {
    if (epoch != m_epoch) {
        m_epoch = epoch;
        m_stretches.clear();
        m_current = -1;
    }
}

namespace {

// How far the box a stretch is found for reaches past the rays that asked (m, in the mesh's
// space): a car crosses it in a few steps.
constexpr btScalar kStretchReach = 1.0f;
constexpr std::size_t kStretches = 4;

} // namespace

// The stretch for the group's box round its rays in the object's space (reached as Bullet
// reaches it), found again only when the box leaves the one the stretch was found for.
const MeshRayGroup::Stretch& MeshRayGroup::Find(const btCollisionObject& object,
                                                const btQuantizedBvh& tree) {
    if (m_current >= 0 && m_stretches[m_current].object == &object) {
        return m_stretches[m_current];
    }
    const btTransform toLocal = object.getWorldTransform().inverse();
    btVector3 low(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
    btVector3 high(-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT);
    for (const btVector3& end : m_ends) {
        const btVector3 local = toLocal * end;
        low.setMin(local);
        high.setMax(local);
    }
    unsigned short queryLow[3];
    unsigned short queryHigh[3];
    tree.quantizeWithClamp(queryLow, low, 0);
    tree.quantizeWithClamp(queryHigh, high, 1);

    int slot = -1;
    for (std::size_t i = 0; i < m_stretches.size(); ++i) {
        if (m_stretches[i].object == &object) {
            slot = static_cast<int>(i);
        }
    }
    if (slot >= 0) {
        const Stretch& stretch = m_stretches[slot];
        const bool inside = stretch.tree == &tree && queryLow[0] >= stretch.low[0] &&
                            queryLow[1] >= stretch.low[1] && queryLow[2] >= stretch.low[2] &&
                            queryHigh[0] <= stretch.high[0] && queryHigh[1] <= stretch.high[1] &&
                            queryHigh[2] <= stretch.high[2];
        if (inside) {
            m_current = slot;
            KeepMeeting(stretch, queryLow, queryHigh);
            return stretch;
        }
    } else if (m_stretches.size() < kStretches) {
        slot = static_cast<int>(m_stretches.size());
        m_stretches.emplace_back();
    } else {
        slot = static_cast<int>(m_next);
        m_next = (m_next + 1) % kStretches;
    }
    Stretch& stretch = m_stretches[slot];
    stretch.object = &object;
    stretch.tree = &tree;
    const btVector3 reach(kStretchReach, kStretchReach, kStretchReach);
    if (m_ends.empty()) {
        stretch.first = stretch.end = 0; // nothing to test: a box that meets nothing
        stretch.leaves.clear();
        stretch.low[0] = stretch.low[1] = stretch.low[2] = 1;
        stretch.high[0] = stretch.high[1] = stretch.high[2] = 0;
    } else {
        Locate(stretch, tree, *MeshShape(object).getMeshInterface(), low - reach, high + reach);
    }
    m_current = slot;
    KeepMeeting(stretch, queryLow, queryHigh);
    return stretch;
}

void MeshRayGroup::KeepMeeting(const Stretch& stretch, const unsigned short* low,
                               const unsigned short* high) {
    m_leaves.clear();
    const QuantizedBox box(low, high);
    for (std::size_t i = 0; i < stretch.leaves.size(); ++i) {
        if (box.Meets(stretch.leaves[i].node)) {
            m_leaves.push_back(static_cast<int>(i));
        }
    }
}

// The stretch of the tree from the first to the last leaf whose box meets low..high, quantised.
// Quantising is monotone, so every leaf a ray inside that box would visit is among them.
void MeshRayGroup::Locate(Stretch& stretch, const btQuantizedBvh& tree,
                          btStridingMeshInterface& mesh, const btVector3& low,
                          const btVector3& high) {
    stretch.first = stretch.end = 0;
    stretch.leaves.clear();
    tree.quantizeWithClamp(stretch.low, low, 0);
    tree.quantizeWithClamp(stretch.high, high, 1);
    const auto& nodes = const_cast<btQuantizedBvh&>(tree).getQuantizedNodeArray();
    const int end = TreeEnd(tree);
    int first = end;
    int last = -1;
    int index = 0;
    const QuantizedBox box(stretch.low, stretch.high);
    while (index < end) {
        const btQuantizedBvhNode& node = nodes[index];
        const bool meets = box.Meets(node);
        if (!node.isLeafNode()) {
            // Where the walk goes when the box misses this node: asked for now, ready either way.
            __builtin_prefetch(&nodes[std::min(index + node.getEscapeIndex(), end - 1)]);
        }
        if (node.isLeafNode()) {
            if (meets) {
                first = std::min(first, index);
                last = index;
                stretch.leaves.emplace_back().node = node;
            }
            ++index;
        } else {
            index += meets ? 1 : node.getEscapeIndex();
        }
    }
    if (last >= first) {
        stretch.first = first;
        stretch.end = last + 1;
    }
    ReadTriangles(mesh, stretch.leaves);
}

bool MeshRayGroup::Test(const btCollisionObject& object, const btVector3& from, const btVector3& to,
                        btCollisionWorld::RayResultCallback& result) {
    const btQuantizedBvh* tree = QuantizedTree(object);
    if (tree == nullptr) {
        return false;
    }
    const Stretch& stretch = Find(object, *tree);
    if (stretch.first >= stretch.end) {
        return true; // no leaf meets the group's box: no ray of it hits the mesh
    }
    const btTransform toLocal = object.getWorldTransform().inverse();
    const btVector3 localFrom = toLocal * from;
    const btVector3 localTo = toLocal * to;
    Bridge bridge(localFrom, localTo, result, object);
    bridge.m_hitFraction = result.m_closestHitFraction;
    if (!WalkLeaves(*tree, stretch.leaves, m_leaves, bridge, localFrom, localTo)) {
        TriangleReader reader(bridge, *MeshShape(object).getMeshInterface());
        const btVector3 zero(0, 0, 0);
        (tree->*&TreeWalk::walkStacklessQuantizedTreeAgainstRay)(&reader, localFrom, localTo, zero,
                                                                 zero, stretch.first, stretch.end);
    }
    return true;
}

} // namespace Engine::PhysicsDetail
