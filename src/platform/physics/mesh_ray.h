// Rays against a static triangle mesh for a few rays that lie close together (a car's wheels):
// the mesh's tree is walked once for the box round all of them, and each ray then walks only the
// stretch of the tree that box met. A ray meets the same triangles in the same order as in
// Bullet's own ray test, so hit, distance and normal are Bullet's to the bit.
#pragma once

#include <btBulletCollisionCommon.h>
#include <vector>

namespace Engine::PhysicsDetail {

class MeshRayGroup {
public:
    // Forgets the group's rays, keeping its storage.
    void Clear();
    // Adds a ray to the group; only the group's rays may be tested.
    void Include(const btVector3& from, const btVector3& to);

    // Tests the group's ray from..to against `object` if its shape is a quantised triangle mesh
    // tree, reporting hits to `result` as btCollisionWorld::rayTest would; false if the object is
    // not such a mesh (the caller leaves it to Bullet).
    bool Test(const btCollisionObject& object, const btVector3& from, const btVector3& to,
              btCollisionWorld::RayResultCallback& result);

private:
    void Locate(const btCollisionObject& object, const btQuantizedBvh& tree);

    std::vector<btVector3> m_ends;               // from, to of each ray
    const btCollisionObject* m_object = nullptr; // the object the stretch below belongs to
    int m_first = 0, m_end = 0; // tree nodes [m_first, m_end) hold every leaf the box meets
};

} // namespace Engine::PhysicsDetail
