// The tiles a large mesh is drawn by: every triangle in exactly one tile, boxes that hold their
// triangles as vertices move, and a view that sends only the tiles it meets.

#include "platform/core/grid_mesh.h"
#include "platform/render/frustum.h"
#include "platform/render/mesh_tiles.h"

#include <algorithm>
#include <array>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace {

using Engine::MeshTiles;

// 100 x 100 cells of 1 m from the origin: 20,000 triangles.
struct Grid {
    Engine::MeshPtr mesh = Engine::GridMesh(100, 100, 1.0f, {0.0f, 0.0f}, "Grid");
    MeshTiles tiles;
    std::vector<std::int32_t> ordered = tiles.Build(mesh->vertices(), mesh->triangles());

    const MeshTiles::Tile* TileOf(std::size_t triangle) const {
        for (const MeshTiles::Tile& tile : tiles.tiles()) {
            if (3 * triangle >= static_cast<std::size_t>(tile.first) &&
                3 * triangle < static_cast<std::size_t>(tile.first + tile.count)) {
                return &tile;
            }
        }
        return nullptr;
    }
};

bool Holds(const Engine::Bounds& box, const glm::vec3& point) {
    return box.Contains(point);
}

TEST(MeshTilesTest, EveryTriangleLiesInOneTileWhoseBoxHoldsIt) {
    Grid grid;
    ASSERT_GT(grid.tiles.tiles().size(), 4u);
    // The tiled list is the same triangles, each once.
    auto triples = [](const std::vector<std::int32_t>& list) {
        std::vector<std::array<std::int32_t, 3>> out;
        for (std::size_t i = 0; i < list.size(); i += 3) {
            out.push_back({list[i], list[i + 1], list[i + 2]});
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(triples(grid.ordered), triples(grid.mesh->triangles()));
    // Tiles follow one another without gaps or overlaps.
    std::int32_t next = 0;
    for (const MeshTiles::Tile& tile : grid.tiles.tiles()) {
        EXPECT_EQ(tile.first, next);
        EXPECT_GT(tile.count, 0);
        next = tile.first + tile.count;
    }
    EXPECT_EQ(next, static_cast<std::int32_t>(grid.ordered.size()));
    const auto& v = grid.mesh->vertices();
    for (std::size_t t = 0; t < grid.ordered.size() / 3; ++t) {
        const MeshTiles::Tile* tile = grid.TileOf(t);
        ASSERT_NE(tile, nullptr);
        for (int corner = 0; corner < 3; ++corner) {
            const std::int32_t index = grid.ordered[3 * t + static_cast<std::size_t>(corner)];
            EXPECT_TRUE(Holds(tile->bounds, v[static_cast<std::size_t>(index)]));
            EXPECT_TRUE(std::binary_search(tile->vertices.begin(), tile->vertices.end(), index));
        }
    }
}

TEST(MeshTilesTest, MovedVerticesGrowTheBoxesOfEveryTileThatUsesThem) {
    Grid grid;
    std::vector<glm::vec3> moved = grid.mesh->vertices();
    // A vertex in the middle of the grid, shared by tiles on several sides when on a border.
    const std::size_t vertex = 50 * 101 + 50;
    moved[vertex] = {50.0f, 30.0f, 50.0f};
    const std::vector<MeshTiles::Tile> before = grid.tiles.tiles();
    grid.tiles.Moved(moved, vertex, vertex + 1);
    int grown = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        const MeshTiles::Tile& tile = grid.tiles.tiles()[i];
        const bool uses = std::binary_search(tile.vertices.begin(), tile.vertices.end(), vertex);
        EXPECT_EQ(Holds(tile.bounds, moved[vertex]), uses) << "tile " << i;
        if (!uses) {
            EXPECT_EQ(tile.bounds.center, before[i].bounds.center);
            EXPECT_EQ(tile.bounds.extents, before[i].bounds.extents);
        }
        grown += uses ? 1 : 0;
    }
    EXPECT_GE(grown, 1);
}

TEST(MeshTilesTest, AViewSendsOnlyTheTilesItMeetsAndMergesNeighbours) {
    Grid grid;
    const glm::mat4 model(1.0f);
    // Looking straight down at the corner (10, 10) from 10 m: a few metres of the grid.
    const glm::mat4 view =
        glm::lookAtLH(glm::vec3(10, 10, 10), glm::vec3(10, 0, 10), glm::vec3(0, 0, 1));
    const glm::mat4 proj = glm::perspectiveLH_NO(glm::radians(40.0f), 1.0f, 0.1f, 100.0f);
    const Engine::Frustum frustum(proj * view);
    std::vector<MeshTiles::Run> runs;
    grid.tiles.Visible(frustum, model, runs);
    ASSERT_FALSE(runs.empty());
    std::int32_t sent = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        sent += runs[i].count;
        if (i > 0) {
            EXPECT_GT(runs[i].first, runs[i - 1].first + runs[i - 1].count); // merged otherwise
        }
    }
    EXPECT_LT(sent, static_cast<std::int32_t>(grid.ordered.size()) / 4);
    // The triangle right under the camera is among those sent.
    const auto& v = grid.mesh->vertices();
    bool found = false;
    for (const MeshTiles::Run& run : runs) {
        for (std::int32_t i = run.first; i < run.first + run.count; i += 3) {
            const glm::vec3 centre = (v[static_cast<std::size_t>(grid.ordered[i])] +
                                      v[static_cast<std::size_t>(grid.ordered[i + 1])] +
                                      v[static_cast<std::size_t>(grid.ordered[i + 2])]) /
                                     3.0f;
            found |= std::abs(centre.x - 10.0f) < 1.0f && std::abs(centre.z - 10.0f) < 1.0f;
        }
    }
    EXPECT_TRUE(found);
    // Seen whole, every tile goes in one run.
    const glm::mat4 far =
        glm::lookAtLH(glm::vec3(50, 400, 50), glm::vec3(50, 0, 50), glm::vec3(0, 0, 1));
    grid.tiles.Visible(
        Engine::Frustum(glm::perspectiveLH_NO(glm::radians(40.0f), 1.0f, 0.1f, 1000.0f) * far),
        model, runs);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].count, static_cast<std::int32_t>(grid.ordered.size()));
}

} // namespace
