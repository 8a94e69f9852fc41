// Meshes built in code: closed, wound clockwise from outside, normals out, bounds right.

#include "platform/render/scene/primitives.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <map>
#include <tuple>

namespace {

using Engine::MeshPtr;

// Every triangle of a convex mesh faces away from a point inside it, its stored normals agree,
// and each edge is shared by exactly two triangles going opposite ways (the surface is closed).
void ExpectClosedAndOutward(const MeshPtr& mesh, const glm::vec3& inside) {
    const auto& v = mesh->vertices();
    const auto& t = mesh->triangles();
    ASSERT_EQ(t.size() % 3, 0u);
    ASSERT_EQ(mesh->normals().size(), v.size());
    // Keyed by corner position, not vertex index, since faces that meet at an edge may hold their
    // own copies of its corners; a box has 24 vertices for 8 corners. Floats compare exactly, so
    // neighbouring faces must store equal coordinates.
    std::map<std::pair<std::tuple<float, float, float>, std::tuple<float, float, float>>, int>
        edges;
    auto key = [](const glm::vec3& p) { return std::make_tuple(p.x, p.y, p.z); };
    for (size_t i = 0; i < t.size(); i += 3) {
        const glm::vec3 a = v[static_cast<size_t>(t[i])];
        const glm::vec3 b = v[static_cast<size_t>(t[i + 1])];
        const glm::vec3 c = v[static_cast<size_t>(t[i + 2])];
        // With this corner order, (0,0,0), (0,0,1), (1,0,0) gives (0,1,0), so the cross product
        // points to the side the triangle faces.
        const glm::vec3 face = glm::cross(b - a, c - a);
        // A zero-area triangle has no direction, and normalizing it below would divide by zero.
        ASSERT_GT(glm::length(face), 0.0f);
        EXPECT_GT(glm::dot(face, (a + b + c) / 3.0f - inside), 0.0f) << "triangle " << i / 3;
        // Checks the first corner's normal only; 0.999 allows about 2.6 degrees between it and the
        // face.
        EXPECT_GT(glm::dot(glm::normalize(face), mesh->normals()[static_cast<size_t>(t[i])]),
                  0.999f);
        for (auto [p, q] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) {
            ++edges[{key(p), key(q)}];
        }
    }
    // Edges keep their direction: a count of 2 means two triangles run the same way along one, a
    // missing reverse that no neighbour closes it.
    for (const auto& [edge, count] : edges) {
        const auto reverse = std::make_pair(edge.second, edge.first);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(edges.count(reverse), 1u) << "an open edge";
    }
}

TEST(PrimitivesTest, BoxWedgeAndCylinderAreClosedAndFaceOut) {
    const MeshPtr box = Engine::Primitives::Box({2, 1, 4});
    ExpectClosedAndOutward(box, {0, 0, 0});
    EXPECT_EQ(box->bounds().size(), glm::vec3(2, 1, 4));
    // Six faces with four corners each, so every face has its own normals.
    EXPECT_EQ(box->vertexCount(), 24);

    const MeshPtr wedge = Engine::Primitives::Wedge({2, 1, 4}, 0.4f);
    // The wedge's base lies at y = 0, so the origin would be on the surface and fail the strict
    // outward check; hence a raised point.
    ExpectClosedAndOutward(wedge, {0, 0.3f, 0});
    EXPECT_EQ(wedge->bounds().min(), glm::vec3(-1, 0, -2));
    EXPECT_EQ(wedge->bounds().max(), glm::vec3(1, 1, 2));
    ExpectClosedAndOutward(Engine::Primitives::Wedge({2, 1, 4}, 0.0f), {0, 0.2f, -1});

    const MeshPtr wheel = Engine::Primitives::Cylinder(0.4f, 0.3f, 10);
    ExpectClosedAndOutward(wheel, {0, 0, 0});
    // The axis runs along x: the size there is the 0.3 width, and across it twice the 0.4 radius.
    EXPECT_NEAR(wheel->bounds().size().x, 0.3f, 1e-5f);
    EXPECT_NEAR(wheel->bounds().size().y, 0.8f, 1e-5f);
    EXPECT_EQ(Engine::Primitives::Cylinder(1, 1, 1)->vertexCount(), 3 * 10); // three sides at least
}

TEST(PrimitivesTest, QuadFacesUp) {
    const MeshPtr quad = Engine::Primitives::Quad(3.0f);
    ASSERT_EQ(quad->triangles().size(), 6u);
    for (const glm::vec3& n : quad->normals()) {
        EXPECT_EQ(n, glm::vec3(0, 1, 0));
    }
    const auto& v = quad->vertices();
    const auto& t = quad->triangles();
    // The closed-surface helper would reject a lone quad for its open edges, so its winding is
    // checked here, on the first triangle.
    const glm::vec3 face = glm::cross(v[static_cast<size_t>(t[1])] - v[static_cast<size_t>(t[0])],
                                      v[static_cast<size_t>(t[2])] - v[static_cast<size_t>(t[0])]);
    EXPECT_GT(face.y, 0.0f);
    EXPECT_EQ(quad->bounds().size(), glm::vec3(3, 0, 3));
    EXPECT_EQ(quad->uv().size(), 4u);
}

} // namespace
