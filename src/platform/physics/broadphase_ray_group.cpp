#include "platform/physics/broadphase_ray_group.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <algorithm>
#include <cmath>

namespace Engine::PhysicsDetail {

namespace {

// What btCollisionWorld::rayTest hands the broadphase for a ray: its inverse direction, signs
// and length, worked out as Bullet works them out.
struct RayWalk {
    RayWalk(const btVector3& from, const btVector3& to) {
        btVector3 direction = to - from;
        direction.normalize();
        for (int i = 0; i < 3; ++i) {
            inverse[i] = direction[i] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT)
                                                       : btScalar(1.0) / direction[i];
            signs[i] = inverse[i] < 0.0;
        }
        lambdaMax = direction.dot(to - from);
    }
    btVector3 inverse;
    unsigned int signs[3];
    btScalar lambdaMax;
};

// Bullet's ray walk tests a node's box, less the ray's (zero) box, against the ray; a box that
// holds another passes whenever the other does, so a leaf is visited exactly when its own box
// passes.
bool Meets(const RayWalk& walk, const btVector3& from, const btDbvtNode& leaf) {
    const btVector3 zero(0, 0, 0);
    const btVector3 bounds[2] = {leaf.volume.Mins() - zero, leaf.volume.Maxs() - zero};
    btScalar tmin = 1.0f;
    return btRayAabb2(from, walk.inverse, walk.signs, bounds, tmin, 0.0f, walk.lambdaMax);
}

} // namespace

void BroadphaseRayGroup::Clear() {
    m_empty = true;
    m_gathered = false;
}

void BroadphaseRayGroup::Include(const btVector3& from, const btVector3& to) {
    if (m_empty) {
        m_low = m_high = from;
        m_empty = false;
    }
    m_low.setMin(from);
    m_high.setMax(from);
    m_low.setMin(to);
    m_high.setMax(to);
    m_gathered = false;
}

// The leaves of both trees whose boxes meet the group's box, widened well past the rounding of
// Bullet's ray-box test, walked in the order of Bullet's ray walk (the tree of set 0, then set 1;
// a node's second child before its first). A node's box holds its children's, so only subtrees
// the box misses are left out; no ray of the group reaches a leaf in them, and the leaves it does
// reach keep their order.
void BroadphaseRayGroup::Gather(const btDbvtBroadphase& broadphase) {
    m_gathered = true;
    m_leaves.clear();
    btScalar largest = 0.0f;
    bool finite = !m_empty;
    for (int i = 0; i < 3; ++i) {
        finite = finite && std::isfinite(m_low[i]) && std::isfinite(m_high[i]);
        largest = std::max({largest, std::abs(m_low[i]), std::abs(m_high[i])});
    }
    const btScalar margin = 0.01f + 1.0e-4f * largest;
    const btVector3 low = m_low - btVector3(margin, margin, margin);
    const btVector3 high = m_high + btVector3(margin, margin, margin);
    for (const btDbvt& tree : broadphase.m_sets) {
        if (tree.m_root == nullptr) {
            continue;
        }
        m_stack.assign(1, tree.m_root);
        while (!m_stack.empty()) {
            const btDbvtNode* node = m_stack.back();
            m_stack.pop_back();
            const btVector3& mins = node->volume.Mins();
            const btVector3& maxs = node->volume.Maxs();
            const bool meets = mins.x() <= high.x() && mins.y() <= high.y() &&
                               mins.z() <= high.z() && maxs.x() >= low.x() && maxs.y() >= low.y() &&
                               maxs.z() >= low.z();
            if (finite && !meets) {
                continue; // a box beyond reason keeps every leaf
            }
            if (node->isinternal()) {
                m_stack.push_back(node->childs[0]);
                m_stack.push_back(node->childs[1]);
            } else {
                m_leaves.push_back(node);
            }
        }
    }
}

void BroadphaseRayGroup::RayTest(const btDbvtBroadphase& broadphase, const btVector3& from,
                                 const btVector3& to, btCollisionWorld::RayResultCallback& result) {
    if (!m_gathered) {
        Gather(broadphase);
    }
    const RayWalk walk(from, to);
    btTransform fromFrame = btTransform::getIdentity();
    fromFrame.setOrigin(from);
    btTransform toFrame = btTransform::getIdentity();
    toFrame.setOrigin(to);
    for (const btDbvtNode* leaf : m_leaves) {
        if (!Meets(walk, from, *leaf)) {
            continue;
        }
        // As Bullet's world ray callback handles each broadphase object.
        if (result.m_closestHitFraction == btScalar(0.0f)) {
            continue;
        }
        auto* object = static_cast<btCollisionObject*>(
            static_cast<const btBroadphaseProxy*>(leaf->data)->m_clientObject);
        if (result.needsCollision(object->getBroadphaseHandle())) {
            btCollisionWorld::rayTestSingle(fromFrame, toFrame, object, object->getCollisionShape(),
                                            object->getWorldTransform(), result);
        }
    }
}

} // namespace Engine::PhysicsDetail
