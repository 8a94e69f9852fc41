// The renderer measures a mesh again after each change, a cut's from the blocks of vertices it
// moved only: the bounds must be a whole measure's, bit for bit.

#include "platform/core/grid_mesh.h"
#include "platform/render/gpu_cache.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <span>
#include <vector>

namespace {

// Compares bytes because == would take 0.0 and -0.0 for equal.
void ExpectSameBits(const Engine::Bounds& a, const Engine::Bounds& b, const char* step) {
    EXPECT_EQ(std::memcmp(&a.center, &b.center, sizeof(a.center)), 0) << step;
    EXPECT_EQ(std::memcmp(&a.extents, &b.extents, sizeof(a.extents)), 0) << step;
}

TEST(GpuCacheTest, BoundsAfterRangeWritesAreAWholeMeasures) {
    const Engine::MeshPtr mesh = Engine::GridMesh(100, 60, 1.0f, {-50.0f, -30.0f}, "Plane");
    Engine::GpuCache cache;
    cache.EntryFor(mesh, false);
    // 100 cells across need 101 vertices, and 60 deep need 61 rows, so the last index is 61 * 101
    // - 1 = 6160.
    const std::size_t row = 101;
    struct Step {
        const char* name;
        std::size_t first;
        std::vector<glm::vec3> vertices;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Step> steps{
        {"a pit across two blocks", 10 * row + 3, std::vector<glm::vec3>(row, {1, -5, 3})},
        {"a deeper one, far off", 55 * row, {{2, -9, 4}, {49, -1, 29}}},
        {"the deepest raised back", 55 * row, {{2, 0, 4}}},
        {"past the old corner", 0, {{-60, 0, -40}}},
        {"not finite", 7, {{nan, 0, 0}, {0, std::numeric_limits<float>::infinity(), 0}}},
        {"negative zero on top", 3, {{0, -0.0f, 0}}},
        {"the last vertex", 61 * row - 1, {{70, 2, 40}}},
    };
    // The steps build on each other. The lowest y goes from -5 to -9 and, once that vertex is
    // raised, back to -5, so the bounds have to shrink as well as grow.
    for (const Step& step : steps) {
        ASSERT_TRUE(mesh->SetVertices(step.first, step.vertices)) << step.name;
        ASSERT_TRUE(mesh->MovedSince(mesh->version() - 1)) << step.name;
        const Engine::Bounds followed = cache.EntryFor(mesh, false).bounds;
        // A cache with no earlier entry has to measure the whole mesh, which gives the reference
        // for the one that followed the writes.
        Engine::GpuCache fresh;
        ExpectSameBits(followed, fresh.EntryFor(mesh, false).bounds, step.name);
    }
    // Two writes between measures: both are taken.
    ASSERT_TRUE(mesh->SetVertices(20 * row, std::vector<glm::vec3>{{0, -20, 0}}));
    ASSERT_TRUE(mesh->SetVertices(40 * row, std::vector<glm::vec3>{{0, 20, 0}}));
    Engine::GpuCache fresh;
    ExpectSameBits(cache.EntryFor(mesh, false).bounds, fresh.EntryFor(mesh, false).bounds,
                   "two writes");
    // Vertices 7 and 8 still hold the NaN and the infinity from the steps above, so a highest y of
    // exactly 20 also shows that the infinite one is left out.
    EXPECT_EQ(cache.EntryFor(mesh, false).bounds.min().y, -20.0f);
    EXPECT_EQ(cache.EntryFor(mesh, false).bounds.max().y, 20.0f);
}

} // namespace
