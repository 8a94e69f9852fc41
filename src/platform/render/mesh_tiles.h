#pragma once
// Large meshes (the play plane) drawn by squares: their triangles sorted into a grid of tiles
// over the mesh's width and depth, each tile one run of the index list with its own bounds, so a
// camera draws only the tiles it sees. Only which triangles are sent changes, never what they
// cover: every triangle with a pixel on screen lies in a tile whose box meets the view.
//
// A flat tile (every vertex on one level with the same normal, colour and uv, no triangle turned
// over) is drawn by a coarse form instead: a few triangles over its outline. Its vertices'
// attributes are the same everywhere on it, so only the rounding of the interpolation changes.
// A tile a dip or pit touches draws its flat pieces so and the triangles round the change as
// they are. An outline keeps every vertex a triangle drawn as it is uses or the mesh's own edge
// runs through, so shared edges meet end to end and leave no crack; between two flat pieces the
// vertices in a straight line along their common side go, on both sides alike.

#include "platform/core/bounds.h"
#include "platform/render/render_gl.h"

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
    // Small enough that a pit leaves most of the ground round it in coarse tiles.
    static constexpr std::size_t kTrianglesPerTile = 256;

    // A flat part of a tile, drawn by a few triangles over its outline.
    struct Piece {
        std::vector<std::int32_t> outline; // in its triangles' winding
        // The outline's vertices that stay whatever the neighbours: on the mesh's edge, or where
        // the outline turns.
        std::vector<bool> corners;
        bool clockwise = false;         // how its triangles wind, seen from above (x right, z up)
        std::vector<std::int32_t> kept; // the outline vertices its form keeps
    };
    struct Tile {
        std::int32_t first = 0;             // the tile's first index in the tiled index list
        std::int32_t count = 0;             // its indices (three a triangle)
        Bounds bounds;                      // mesh space, around every vertex the tile uses
        std::vector<std::int32_t> vertices; // the vertices it uses, ascending
        // The outline of its triangles in their winding; empty when they are not one piece
        // without holes.
        std::vector<std::int32_t> outline;
        // Its flat pieces (the whole tile when it is flat), and its triangles drawn as they are
        // beside them (three indices each). No piece: the tile is drawn by its own triangles.
        std::vector<Piece> pieces;
        std::vector<std::int32_t> whole;
        std::vector<std::int32_t> twins; // of its edges, worked out the first time it is parted
        bool dirty = true;               // its vertices changed since its pieces were found
        bool stuck = false; // a piece's outline could not be filled: drawn whole until it changes
        // The coarse form (vertex indices, three a triangle; empty: the tile is drawn whole) and
        // where it lies in the index list.
        std::vector<std::int32_t> coarse;
        std::int32_t coarseFirst = 0;
    };
    // An index range to draw: the first index and the number of indices.
    struct Run {
        std::int32_t first = 0;
        std::int32_t count = 0;
    };

    // Sorts the triangles into tiles (row by row along z, then x, so a row's neighbours stay
    // one run) and returns the index list in that order. Triangles index into `vertices`. The
    // tiles' sides run along vertex coordinates, so a grid's cells stay whole. The index buffer
    // holds indexCapacity() indices: this list, then the coarse forms.
    std::vector<std::int32_t> Build(const std::vector<glm::vec3>& vertices,
                                    const std::vector<std::int32_t>& triangles);
    // Vertices [first, end) moved: each tile using one of them measures its bounds again and is
    // looked at again by the next Coarsen.
    void Moved(const std::vector<glm::vec3>& vertices, std::size_t first, std::size_t end);
    // Brings the coarse forms up to `vertices` (what the GPU holds). True when they changed:
    // coarseIndices() is then to be written from coarseBase() on.
    bool Coarsen(const std::vector<MeshVertex>& vertices);
    // The runs of tiles whose boxes, moved by `model`, meet `frustum`; neighbours merged. A tile
    // with a coarse form is sent by it.
    void Visible(const Frustum& frustum, const glm::mat4& model, std::vector<Run>& runs) const;

    const std::vector<Tile>& tiles() const { return m_tiles; }
    bool empty() const { return m_tiles.empty(); }
    void Clear();

    std::size_t indexCapacity() const { return m_indices.size() + m_coarseCapacity; }
    std::int32_t coarseBase() const { return static_cast<std::int32_t>(m_indices.size()); }
    const std::vector<std::int32_t>& coarseIndices() const { return m_coarse; }

private:
    static void Measure(const std::vector<glm::vec3>& vertices, Tile& tile);
    void FindOutlines(std::size_t vertexCount, const std::vector<std::int32_t>& triangles,
                      const std::vector<int>& tileOf);
    bool IsFlat(const Tile& tile, const std::vector<MeshVertex>& vertices) const;
    // Finds the tile's flat pieces and the triangles drawn beside them.
    void Part(Tile& tile, const std::vector<MeshVertex>& vertices);
    // Marks the tiles using `touched` vertices (1 in `remake`) and measures which of those
    // vertices every form must keep.
    void Keep(const std::vector<std::int32_t>& touched, std::vector<std::uint8_t>& remake);
    // Makes the forms of the tiles marked in `remake` again; a tile whose piece could not be
    // filled goes to `stuck`. True when a form changed.
    bool Assemble(const std::vector<MeshVertex>& vertices, const std::vector<std::uint8_t>& remake,
                  std::vector<std::int32_t>& stuck);

    std::vector<Tile> m_tiles;
    std::vector<std::int32_t> m_indices; // the tiled list Build returned
    std::size_t m_coarseCapacity = 0;
    std::vector<std::int32_t> m_coarse;
    std::vector<std::uint8_t> m_kept;   // per vertex, scratch of Coarsen: 0 when it may go
    std::vector<std::uint8_t> m_onEdge; // per vertex: on the mesh's own edge
    std::vector<std::int32_t> m_local;  // per vertex, scratch of Part: its number in the tile
    // The tiles using each vertex (those of vertex v from m_tilesFrom[v] to m_tilesFrom[v + 1]),
    // so a change finds its tiles without going over all of them.
    std::vector<std::int32_t> m_tilesFrom;
    std::vector<std::int32_t> m_tilesOf;
};

} // namespace Engine
