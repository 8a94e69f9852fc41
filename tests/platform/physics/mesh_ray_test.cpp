// A car's wheel rays tested through one walk of the broadphase and one of a triangle mesh's tree
// must find exactly what Bullet's own ray test finds: the same objects asked in the same order,
// same triangle, same fraction, same normal, to the bit, and a miss where Bullet misses.

#include "platform/physics/broadphase_ray_group.h"
#include "platform/physics/mesh_ray.h"

#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

namespace {

using Engine::PhysicsDetail::BroadphaseRayGroup;
using Engine::PhysicsDetail::MeshRayGroup;

bool Same(const btVector3& a, const btVector3& b) {
    return std::memcmp(a.m_floats, b.m_floats, sizeof(float) * 3) == 0;
}

// Routes mesh objects through the group, in the broadphase's order, as the wheels do.
struct GroupRay final : btCollisionWorld::ClosestRayResultCallback {
    GroupRay(const btVector3& from, const btVector3& to, MeshRayGroup& group)
        : ClosestRayResultCallback(from, to), group(group) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!ClosestRayResultCallback::needsCollision(proxy)) {
            return false;
        }
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        asked.push_back(object);
        return !group.Test(*object, m_rayFromWorld, m_rayToWorld, const_cast<GroupRay&>(*this));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool world) override {
        triangle = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(result, world);
    }
    MeshRayGroup& group;
    int triangle = -1;
    mutable std::vector<const btCollisionObject*> asked; // in the order the broadphase asks
};

struct PlainRay final : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        asked.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return ClosestRayResultCallback::needsCollision(proxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool world) override {
        triangle = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(result, world);
    }
    int triangle = -1;
    mutable std::vector<const btCollisionObject*> asked;
};

// A bumpy 2 m grid (the level's spacing), turned and moved off the origin, a box standing on it
// and a field of small crates, some overlapping, some moved since the broadphase last sorted them
// (so both of its trees hold objects), so rays meet edges, vertices, boxes and the mesh's
// underside.
class MeshRayTest : public ::testing::Test {
protected:
    static constexpr int kCells = 40;
    static constexpr float kSpacing = 2.0f;

    MeshRayTest() {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> bump(-0.3f, 0.3f);
        for (int z = 0; z <= kCells; ++z) {
            for (int x = 0; x <= kCells; ++x) {
                const bool flat = (x / 8 + z / 8) % 2 == 0; // flat patches give ties on edges
                vertices.push_back(static_cast<float>(x) * kSpacing);
                vertices.push_back(flat ? 0.0f : bump(random));
                vertices.push_back(static_cast<float>(z) * kSpacing);
            }
        }
        for (int z = 0; z < kCells; ++z) {
            for (int x = 0; x < kCells; ++x) {
                const int a = z * (kCells + 1) + x;
                const int b = a + 1;
                const int c = a + kCells + 1;
                const int d = c + 1;
                indices.insert(indices.end(), {a, c, b, b, c, d});
            }
        }
        array = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(indices.size() / 3), indices.data(), 3 * sizeof(int),
            static_cast<int>(vertices.size() / 3), vertices.data(), 3 * sizeof(float));
        mesh = std::make_unique<btBvhTriangleMeshShape>(array.get(), true);
        ground.setCollisionShape(mesh.get());
        btTransform pose(btQuaternion(btVector3(0, 1, 0), 0.3f), btVector3(-40.0f, 0.5f, -35.0f));
        ground.setWorldTransform(pose);
        world.addCollisionObject(&ground);
        box.setCollisionShape(&boxShape);
        box.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(3, 1.2f, 4)));
        world.addCollisionObject(&box);
        std::uniform_real_distribution<float> spot(-45.0f, 45.0f);
        std::uniform_real_distribution<float> height(0.0f, 1.5f);
        for (std::size_t i = 0; i < std::size(crates); ++i) {
            btCollisionObject& crate = crates[i];
            crate.setCollisionShape(&crateShape);
            crate.setWorldTransform(
                btTransform(btQuaternion(btVector3(0, 1, 0), spot(random)),
                            btVector3(spot(random), height(random), spot(random))));
            world.addCollisionObject(&crate);
            if (i % 3 != 0) {
                crate.setActivationState(ISLAND_SLEEPING); // sorted into the resting tree
            }
        }
        ground.setActivationState(ISLAND_SLEEPING);
        world.setForceUpdateAllAabbs(false);
        for (int pass = 0; pass < 4; ++pass) {
            for (std::size_t i = 0; i < std::size(crates); i += 3) {
                crates[i].getWorldTransform().getOrigin() += btVector3(0.1f, 0.0f, -0.1f);
            }
            world.performDiscreteCollisionDetection();
        }
    }

    std::vector<float> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> mesh;
    btBoxShape boxShape{btVector3(1.0f, 0.5f, 1.0f)};
    btCollisionObject ground, box;
    btBoxShape crateShape{btVector3(0.6f, 0.4f, 0.6f)};
    btCollisionObject crates[150];
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};

    // Casts the rays as one group and one by one through Bullet; they must agree in every way.
    void ExpectSame(const std::vector<std::pair<btVector3, btVector3>>& rays, int& hits) {
        MeshRayGroup group;
        ExpectSame(rays, hits, group);
    }
    void ExpectSame(const std::vector<std::pair<btVector3, btVector3>>& rays, int& hits,
                    MeshRayGroup& group) {
        group.Clear();
        BroadphaseRayGroup broad;
        for (const auto& [from, to] : rays) {
            group.Include(from, to);
            broad.Include(from, to);
        }
        for (const auto& [from, to] : rays) {
            GroupRay grouped(from, to, group);
            broad.RayTest(broadphase, from, to, grouped);
            PlainRay plain(from, to);
            world.rayTest(from, to, plain);
            ASSERT_EQ(grouped.asked, plain.asked);
            ASSERT_EQ(grouped.hasHit(), plain.hasHit());
            if (!plain.hasHit()) {
                continue;
            }
            ++hits;
            EXPECT_EQ(grouped.m_collisionObject, plain.m_collisionObject);
            EXPECT_EQ(grouped.triangle, plain.triangle);
            EXPECT_EQ(grouped.m_closestHitFraction, plain.m_closestHitFraction);
            EXPECT_TRUE(Same(grouped.m_hitNormalWorld, plain.m_hitNormalWorld));
            EXPECT_TRUE(Same(grouped.m_hitPointWorld, plain.m_hitPointWorld));
        }
    }
};

TEST_F(MeshRayTest, CarWheelRaysFindWhatBulletFinds) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> place(-60.0f, 60.0f); // partly off the mesh
    std::uniform_real_distribution<float> tilt(-0.4f, 0.4f);
    std::uniform_int_distribution<int> snap(0, 3);
    int hits = 0;
    for (int car = 0; car < 3000; ++car) {
        btVector3 centre(place(random), 1.0f, place(random));
        if (snap(random) == 0) { // on the grid's lines and corners, where triangles tie
            const btTransform pose = ground.getWorldTransform();
            const btVector3 local(std::round(centre.x() / kSpacing) * kSpacing, 0.0f,
                                  std::round(centre.z() / kSpacing) * kSpacing);
            centre = pose * local + btVector3(0, 1.0f, 0);
        }
        const btVector3 up = btVector3(tilt(random), 1.0f, tilt(random)).normalized();
        const btVector3 side = up.cross(btVector3(0, 0, 1)).normalized();
        const btVector3 ahead = side.cross(up);
        std::vector<std::pair<btVector3, btVector3>> rays;
        for (const float x : {-0.8f, 0.8f}) {
            for (const float z : {-1.3f, 1.3f}) {
                const btVector3 mount = centre + side * x + ahead * z;
                rays.emplace_back(mount, mount - up * 1.5f);
            }
        }
        ExpectSame(rays, hits);
        if (HasFatalFailure()) {
            return;
        }
    }
    EXPECT_GT(hits, 3000) << "most rays should land on the mesh or the boxes";
    EXPECT_GT(broadphase.m_sets[0].m_leaves, 0);
    EXPECT_GT(broadphase.m_sets[1].m_leaves, 0);
}

// A group kept from step to step, as a car keeps it, while the car weaves across the mesh, a pit
// is dug under its path (the tree refitted, so the group is told the surface changed) and the
// mesh is moved: every step must still be Bullet's.
TEST_F(MeshRayTest, AGroupKeptFromStepToStepStaysExactAsTheCarAndTheMeshMove) {
    MeshRayGroup kept;
    std::uint64_t epoch = 0;
    int hits = 0;
    const auto car = [](int step) {
        const float t = static_cast<float>(step);
        return btVector3(-30.0f + 0.15f * t, 1.0f, -20.0f + 0.1f * t + 6.0f * std::sin(0.05f * t));
    };
    for (int step = 0; step < 450; ++step) {
        if (step == 150) {
            for (std::size_t i = 0; i < vertices.size(); i += 3) {
                const btVector3 at = ground.getWorldTransform() *
                                     btVector3(vertices[i], vertices[i + 1], vertices[i + 2]);
                if ((at - car(step + 20)).length() < 12.0f) {
                    vertices[i + 1] -= 0.6f;
                }
            }
            btVector3 low, high;
            array->calculateAabbBruteForce(low, high);
            mesh->refitTree(low, high);
            world.updateSingleAabb(&ground);
            kept.SetEpoch(++epoch);
        }
        if (step == 300) {
            ground.getWorldTransform().getOrigin() += btVector3(0.7f, -0.2f, 0.3f);
            world.updateSingleAabb(&ground);
        }
        const btVector3 centre = car(step);
        const btVector3 ahead = (car(step + 1) - centre).normalized();
        const btVector3 up = btVector3(0.05f, 1.0f, -0.03f).normalized();
        const btVector3 side = up.cross(ahead).normalized();
        std::vector<std::pair<btVector3, btVector3>> rays;
        for (const float x : {-0.8f, 0.8f}) {
            for (const float z : {-1.3f, 1.3f}) {
                const btVector3 mount = centre + side * x + ahead * z;
                rays.emplace_back(mount, mount - up * 1.6f);
            }
        }
        ExpectSame(rays, hits, kept);
        if (HasFatalFailure()) {
            return;
        }
    }
    EXPECT_GT(hits, 1500);
}

TEST_F(MeshRayTest, RaysFarApartOrAboveEverythingStillAgree) {
    int hits = 0;
    ExpectSame({{btVector3(-30, 2, -20), btVector3(-30, -2, -20)},
                {btVector3(30, 2, 25), btVector3(30, -2, 25)}},
               hits); // a box round both spans most of the tree
    ExpectSame({{btVector3(0, 5, 0), btVector3(0, 3, 0)}}, hits);          // above everything
    ExpectSame({{btVector3(200, 2, 200), btVector3(200, -2, 200)}}, hits); // off the mesh
    ExpectSame({{btVector3(-20, -3, -10), btVector3(-20, 3, -10)}}, hits); // from below
    EXPECT_EQ(hits, 3);
}

} // namespace
