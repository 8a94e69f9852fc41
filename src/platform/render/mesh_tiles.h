#pragma once
// Large meshes (the play plane) drawn by squares: their triangles sorted into a grid of tiles
// over the mesh's width and depth, each tile one run of the index list with its own bounds, so a
// camera draws only the tiles it sees. Only which triangles are sent changes, never how they are
// drawn: every triangle with a pixel on screen lies in a tile whose box meets the view.

#include "platform/core/bounds.h"

#include <cstddef>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <vector>

namespace Engine {

struct Frustum;

class MeshTiles {
public:
    // Meshes with fewer triangles are drawn whole: tiles would cost more calls than they save.
    static constexpr std::size_t kMinTriangles = 8192;
    static constexpr std::size_t kTrianglesPerTile = 1024;

    struct Tile {
        std::int32_t first = 0;             // the tile's first index in the tiled index list
        std::int32_t count = 0;             // its indices (three a triangle)
        Bounds bounds;                      // mesh space, around every vertex the tile uses
        std::vector<std::int32_t> vertices; // the vertices it uses, ascending
    };
    // An index range to draw: the first index and the number of indices.
    struct Run {
        std::int32_t first = 0;
        std::int32_t count = 0;
    };

    // Sorts the triangles into tiles (row by row along z, then x, so a row's neighbours stay
    // one run) and returns the index list in that order. Triangles index into `vertices`.
    std::vector<std::int32_t> Build(const std::vector<glm::vec3>& vertices,
                                    const std::vector<std::int32_t>& triangles);
    // Vertices [first, end) moved: each tile using one of them measures its bounds again.
    void Moved(const std::vector<glm::vec3>& vertices, std::size_t first, std::size_t end);
    // The runs of tiles whose boxes, moved by `model`, meet `frustum`; neighbours merged.
    void Visible(const Frustum& frustum, const glm::mat4& model, std::vector<Run>& runs) const;

    const std::vector<Tile>& tiles() const { return m_tiles; }
    bool empty() const { return m_tiles.empty(); }
    void Clear() { m_tiles.clear(); }

private:
    static void Measure(const std::vector<glm::vec3>& vertices, Tile& tile);

    std::vector<Tile> m_tiles;
};

} // namespace Engine
