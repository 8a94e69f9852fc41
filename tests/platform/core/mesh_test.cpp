#include "platform/core/log.h"
#include "platform/core/mesh.h"

#include <cstring>
#include <glm/common.hpp>
#include <gtest/gtest.h>
#include <limits>
#include <span>
#include <vector>

namespace {

TEST(MeshTest, VerticesAndTrianglesNeverDisagree) {
    Engine::Log::Capture log;
    Engine::Mesh mesh;
    mesh.name = "quad";
    ASSERT_TRUE(mesh.SetVertices({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 1}}));
    ASSERT_TRUE(mesh.SetTriangles({0, 1, 2, 2, 1, 3}));
    EXPECT_FALSE(mesh.SetTriangles({0, 1, 4}));  // past the vertices
    EXPECT_FALSE(mesh.SetTriangles({0, 1}));     // not a whole triangle
    EXPECT_FALSE(mesh.SetVertices({{0, 0, 0}})); // the triangles still use four
    EXPECT_EQ(mesh.vertexCount(), 4);
    EXPECT_EQ(mesh.triangles().size(), 6u);
    EXPECT_EQ(log.Entries().size(), 3u);
    mesh.RecalculateNormals();
    EXPECT_EQ(mesh.normals()[0], glm::vec3(0, 1, 0)); // clockwise from above faces up
    mesh.RecalculateBounds();
    EXPECT_EQ(mesh.bounds().max(), glm::vec3(1, 0, 1));
}

// Readers that follow a mesh look only at what MovedSince names, so it must name every vertex a
// change since that version can have moved, and nothing when it cannot know.
TEST(MeshTest, MovedSinceNamesEveryMovedVertexOrNothing) {
    Engine::Log::Capture log;
    Engine::Mesh mesh;
    std::vector<glm::vec3> grid(10, glm::vec3(0.0f));
    ASSERT_TRUE(mesh.SetVertices(grid));
    ASSERT_TRUE(mesh.SetTriangles({0, 1, 2, 7, 8, 9}));
    const std::uint64_t start = mesh.version();
    EXPECT_FALSE(mesh.MovedSince(start - 1)) << "triangles were set since";

    const std::vector<glm::vec3> low{{1, -1, 1}, {2, -1, 2}};
    ASSERT_TRUE(mesh.SetVertices(6, low));
    mesh.RecalculateBounds();
    const std::uint64_t afterFirst = mesh.version();
    ASSERT_TRUE(mesh.SetVertices(2, std::span(low).first(1)));
    EXPECT_EQ(mesh.vertices()[2], low[0]);
    EXPECT_EQ(mesh.vertices()[7], low[1]);
    EXPECT_EQ(mesh.vertices()[8], glm::vec3(0.0f));

    struct Case {
        std::uint64_t since;
        std::size_t first, end;
    };
    for (const Case& c : {Case{start, 2, 8}, Case{afterFirst, 2, 3}, Case{mesh.version(), 0, 0}}) {
        const auto moved = mesh.MovedSince(c.since);
        ASSERT_TRUE(moved) << c.since;
        if (c.first == c.end) {
            EXPECT_TRUE(moved->empty());
        } else {
            EXPECT_EQ(moved->first, c.first) << c.since;
            EXPECT_EQ(moved->end, c.end) << c.since;
        }
    }
    EXPECT_FALSE(mesh.MovedSince(mesh.version() + 1));

    // Past the end: refused, nothing moves, the version stays.
    const std::uint64_t before = mesh.version();
    EXPECT_FALSE(mesh.SetVertices(9, low));
    EXPECT_FALSE(mesh.SetVertices(11, {}));
    EXPECT_EQ(mesh.version(), before);
    EXPECT_EQ(mesh.vertices()[9], glm::vec3(0.0f));
    EXPECT_EQ(log.Entries().size(), 2u);

    // All vertices replaced at the same count: all may have moved.
    ASSERT_TRUE(mesh.SetVertices(grid));
    ASSERT_TRUE(mesh.MovedSince(before));
    EXPECT_EQ(mesh.MovedSince(before)->end, grid.size());
    // Anything but positions, or too many changes back: unknown.
    for (int i = 0; i < 20; ++i) {
        mesh.RecalculateBounds();
    }
    EXPECT_FALSE(mesh.MovedSince(before));
    const std::uint64_t bounded = mesh.version();
    mesh.SetNormals(std::vector<glm::vec3>(10, glm::vec3(0, 1, 0)));
    EXPECT_FALSE(mesh.MovedSince(bounded));
}

// Bounds after range writes come from the blocks those writes moved: they must be a whole
// pass's, to the bit, also where the box shrinks, and as before with vertices not finite.
// content() is what a reader may take the data for: a copy shares it, and every change of either
// mesh, whatever it changes, gives a content no mesh had before (two copies changed alike too).
TEST(MeshTest, ContentIsSharedByCopiesUntilEitherChanges) {
    Engine::Mesh original;
    original.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
    original.SetTriangles({0, 1, 2});
    const std::vector<std::pair<const char*, void (*)(Engine::Mesh&)>> changes = {
        {"vertices",
         [](Engine::Mesh& m) {
             m.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 1}});
         }},
        {"range",
         [](Engine::Mesh& m) {
             const glm::vec3 lowered[] = {{1, -1, 0}};
             m.SetVertices(1, std::span<const glm::vec3>(lowered));
         }},
        {"normals", [](Engine::Mesh& m) { m.RecalculateNormals(); }},
        {"colours",
         [](Engine::Mesh& m) {
             m.SetColors({{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}});
         }},
        {"uv",
         [](Engine::Mesh& m) {
             m.SetUv({{0, 0}, {1, 0}, {0, 1}});
         }},
        {"triangles",
         [](Engine::Mesh& m) {
             m.SetTriangles({0, 2, 1});
         }},
    };
    std::vector<std::uint64_t> seen{original.content()};
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        Engine::Mesh a = original;
        Engine::Mesh b = original;
        EXPECT_EQ(a.content(), original.content());
        change(a);
        change(b);
        EXPECT_NE(a.content(), b.content());
        for (const std::uint64_t content : seen) {
            EXPECT_NE(a.content(), content);
            EXPECT_NE(b.content(), content);
        }
        seen.push_back(a.content());
        seen.push_back(b.content());
    }
}

TEST(MeshTest, BoundsAfterRangeWritesAreThoseOfOnePass) {
    Engine::Mesh mesh;
    std::vector<glm::vec3> grid;
    for (int z = 0; z <= 60; ++z) {
        for (int x = 0; x <= 100; ++x) {
            grid.emplace_back(static_cast<float>(x) - 50.0f, 0.0f, static_cast<float>(z) - 30.0f);
        }
    }
    ASSERT_TRUE(mesh.SetVertices(grid));
    mesh.RecalculateBounds();
    const std::size_t row = 101;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Step {
        const char* name;
        std::size_t first;
        std::vector<glm::vec3> vertices;
    };
    const std::vector<Step> steps{
        {"a pit across two blocks", 10 * row + 3, std::vector<glm::vec3>(row, {1, -5, 3})},
        {"a deeper one, far off", 55 * row, {{2, -9, 4}, {49, -1, 29}}},
        {"the deepest raised back", 55 * row, {{2, 0, 4}}},
        {"past the old corner", 0, {{-60, 0, -40}}},
        {"the corner back: the box shrinks", 0, {{-50, 0, -30}}},
        {"negative zero on top", 3, {{0, -0.0f, 0}}},
        {"not finite", 7, {{nan, 0, 0}, {0, inf, 0}}},
        {"finite again", 7, {{0, 0, 0}, {0, 0, 0}}},
        {"the last vertex", 61 * row - 1, {{70, 2, 40}}},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(mesh.SetVertices(step.first, step.vertices)) << step.name;
        mesh.RecalculateBounds();
        glm::vec3 low = mesh.vertices().front(); // one pass, as bounds always were taken
        glm::vec3 high = low;
        for (const glm::vec3& v : mesh.vertices()) {
            low = glm::min(low, v);
            high = glm::max(high, v);
        }
        const Engine::Bounds& a = mesh.bounds();
        const Engine::Bounds b = Engine::Bounds::FromMinMax(low, high);
        EXPECT_EQ(std::memcmp(&a.center, &b.center, sizeof(a.center)), 0) << step.name;
        EXPECT_EQ(std::memcmp(&a.extents, &b.extents, sizeof(a.extents)), 0) << step.name;
    }
}

} // namespace
