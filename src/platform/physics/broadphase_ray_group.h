// Rays that lie close together (a car's wheels) through the broadphase: its trees are walked once
// for the box round all of them, and each ray then visits, of the objects that box met, those
// btCollisionWorld::rayTest would visit, in its order, tested as it tests them. So every ray's
// result is the one Bullet's own ray test gives.
#pragma once

#include <btBulletCollisionCommon.h>
#include <vector>

class btDbvtBroadphase;
struct btDbvtNode;

namespace Engine::PhysicsDetail {

class BroadphaseRayGroup {
public:
    // Forgets the group's rays, keeping its storage.
    void Clear();
    // Adds a ray to the group; only the group's rays may be tested.
    void Include(const btVector3& from, const btVector3& to);

    // rayTest(from, to, result) of the world `broadphase` belongs to, for one of the group's
    // rays.
    void RayTest(const btDbvtBroadphase& broadphase, const btVector3& from, const btVector3& to,
                 btCollisionWorld::RayResultCallback& result);

private:
    void Gather(const btDbvtBroadphase& broadphase);

    btVector3 m_low{0, 0, 0}, m_high{0, 0, 0};
    bool m_empty = true;
    bool m_gathered = false;
    std::vector<const btDbvtNode*>
        m_leaves; // met by the box, in the order Bullet's walk meets them
    std::vector<const btDbvtNode*> m_stack;
};

} // namespace Engine::PhysicsDetail
