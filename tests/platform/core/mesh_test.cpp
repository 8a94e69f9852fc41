#include "platform/core/log.h"
#include "platform/core/mesh.h"

#include <gtest/gtest.h>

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

} // namespace
