/*
 * Lays out one vertex per grid corner, then two triangles per cell that index into them. The
 * vertices go into the mesh before the triangles, because SetTriangles refuses an index outside
 * the current vertex list.
 */
#include "platform/core/grid_mesh.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Engine {

MeshPtr GridMesh(int cellsX, int cellsZ, float spacing, glm::vec2 corner, std::string name) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = std::move(name);
    const int row = cellsX + 1;
    const std::size_t vertexCount =
        static_cast<std::size_t>(row) * static_cast<std::size_t>(cellsZ + 1);
    std::vector<glm::vec3> vertices;
    vertices.reserve(vertexCount);
    for (int z = 0; z <= cellsZ; ++z) {
        for (int x = 0; x <= cellsX; ++x) {
            // Multiplied, not accumulated, so the far edge is as exact as the near one.
            vertices.emplace_back(corner.x + static_cast<float>(x) * spacing, 0.0f,
                                  corner.y + static_cast<float>(z) * spacing);
        }
    }
    std::vector<std::int32_t> triangles;
    triangles.reserve(static_cast<std::size_t>(cellsX) * static_cast<std::size_t>(cellsZ) * 6);
    for (int z = 0; z < cellsZ; ++z) {
        for (int x = 0; x < cellsX; ++x) {
            // Index of the cell's corner nearest the start; a + row is the same corner one row
            // further in z. With cellsX = 2, row is 3, so cell x = 1, z = 0 gives the triangles 1,
            // 4, 2 and 2, 4, 5.
            const int a = z * row + x;
            triangles.insert(triangles.end(), {a, a + row, a + 1, a + 1, a + row, a + row + 1});
        }
    }
    mesh->SetVertices(std::move(vertices));
    mesh->SetTriangles(std::move(triangles));
    mesh->SetNormals(std::vector<glm::vec3>(vertexCount, glm::vec3(0.0f, 1.0f, 0.0f)));
    mesh->RecalculateBounds();
    return mesh;
}

} // namespace Engine
