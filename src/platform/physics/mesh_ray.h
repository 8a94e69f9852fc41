// Rays against a static triangle mesh for a few rays that lie close together (a car's wheels):
// the mesh's tree is walked for a box round all of them, a little wider, and kept while the rays
// of later steps stay inside it; each ray then tests only the leaves that box met, as Bullet's walk
// tests them. A ray meets the same triangles in the same order as in Bullet's own ray test, so
// hit, distance and normal are Bullet's to the bit.
#pragma once

#include <btBulletCollisionCommon.h>
#include <cstdint>
#include <vector>

namespace Engine::PhysicsDetail {

class MeshRayGroup {
public:
    // A leaf of the tree and its triangle, as Bullet reads it: copied, as the tree's leaves and
    // triangles near one another lie far apart in memory.
    struct Leaf {
        btQuantizedBvhNode node;
        btVector3 triangle[3];
    };

    // Forgets the group's rays, keeping its storage and the stretches it found.
    void Clear();
    // Adds a ray to the group; only the group's rays may be tested.
    void Include(const btVector3& from, const btVector3& to);
    // The stretches found so far hold while `epoch` stays the same: the caller changes it
    // whenever a mesh tree may have been refitted, rebuilt or freed.
    void SetEpoch(std::uint64_t epoch);

    // Tests the group's ray from..to against `object` if its shape is a quantised triangle mesh
    // tree, reporting hits to `result` as btCollisionWorld::rayTest would; false if the object is
    // not such a mesh (the caller leaves it to Bullet).
    bool Test(const btCollisionObject& object, const btVector3& from, const btVector3& to,
              btCollisionWorld::RayResultCallback& result);

private:
    // The leaves whose quantised boxes meet [low, high] (in the object's space), in the tree's
    // order, and the stretch of nodes [first, end) from the first to the last of them; the box is
    // wider than the rays that asked, so it serves the next steps' rays while they stay inside it.
    struct Stretch {
        const btCollisionObject* object = nullptr;
        const btQuantizedBvh* tree = nullptr;
        unsigned short low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
        std::vector<Leaf> leaves;
        int first = 0, end = 0;
    };

    const Stretch& Find(const btCollisionObject& object, const btQuantizedBvh& tree);
    void KeepMeeting(const Stretch& stretch, const unsigned short* low, const unsigned short* high);
    static void Locate(Stretch& stretch, const btQuantizedBvh& tree, btStridingMeshInterface& mesh,
                       const btVector3& low, const btVector3& high);

    std::vector<btVector3> m_ends; // from, to of each ray
    std::uint64_t m_epoch = 0;
    std::vector<Stretch> m_stretches; // one per mesh object met lately
    std::size_t m_next = 0;           // the stretch a new object takes once all are in use
    int m_current = -1;        // the stretch the group's rays use now, for the object it belongs to
    std::vector<int> m_leaves; // of that stretch, those that meet the box round the group's rays
};

} // namespace Engine::PhysicsDetail
