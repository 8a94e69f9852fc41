/*
 * Cuts a mesh into tiles on a grid over x and z, so that it can be culled tile by tile, and draws
 * the flat parts of tiles with fewer triangles. Build comes first: it sorts the triangles by tile
 * and fills the tables the other methods index. Moved marks the tiles of changed vertices dirty,
 * Coarsen remakes those and their neighbours through Part, Keep and Assemble, and Visible turns
 * the tiles in view into index runs. Tiles share one record of kept vertices, m_kept, so that both
 * sides of a border drop the same ones and no gap opens.
 */
#include "platform/render/mesh_tiles.h"

#include "platform/render/flat_pieces.h"
#include "platform/render/frustum.h"
#include "platform/render/outline_triangles.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Engine {

namespace {

// Where the tiles' sides go along one axis: for each of the `side - 1` even steps between `low`
// and `high`, the vertex coordinate nearest to it, so no cell of a grid is split between tiles.
std::vector<float> Sides(const std::vector<glm::vec3>& vertices, int axis, float low, float high,
                         int side) {
    // Slot k holds the best coordinate so far for step k; slot 0 stays unused. For low 0, high 10
    // and side 4 the steps fall at 2.5, 5 and 7.5. With vertices at whole numbers, 2 and 3 are
    // equally near 2.5 and the smaller wins, whatever the vertex order, so the sides are 2, 5 and
    // 7.
    std::vector<float> best(static_cast<std::size_t>(side), 0.0f);
    std::vector<bool> found(static_cast<std::size_t>(side), false);
    const float step = (high - low) / static_cast<float>(side);
    // No extent along this axis: without sides the whole axis is one cell.
    if (!(step > 0.0f)) {
        return {};
    }
    for (const glm::vec3& v : vertices) {
        if (!Finite(v)) {
            continue;
        }
        const float value = v[axis];
        const int k = static_cast<int>(std::lround((value - low) / step));
        if (k < 1 || k >= side) {
            continue;
        }
        const float target = low + static_cast<float>(k) * step;
        auto& at = best[static_cast<std::size_t>(k)];
        if (!found[static_cast<std::size_t>(k)] ||
            std::abs(value - target) < std::abs(at - target) ||
            (std::abs(value - target) == std::abs(at - target) && value < at)) {
            at = value;
            found[static_cast<std::size_t>(k)] = true;
        }
    }
    std::vector<float> sides;
    for (int k = 1; k < side; ++k) {
        if (found[static_cast<std::size_t>(k)] &&
            (sides.empty() || best[static_cast<std::size_t>(k)] > sides.back())) {
            sides.push_back(best[static_cast<std::size_t>(k)]);
        }
    }
    return sides;
}

int CellOf(const std::vector<float>& sides, float value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    // A value equal to a side belongs to the cell above it: with sides 2, 5 and 7, 1.9 gives 0, 2
    // gives 1 and 9 gives 3. The search needs the sides in rising order.
    return static_cast<int>(std::upper_bound(sides.begin(), sides.end(), value) - sides.begin());
}

glm::vec2 Ground(const MeshVertex& v) {
    return {v.position[0], v.position[2]};
}

// `v` lies on the straight line from `a` to `b` along x or z (a grid's sides): such a vertex can
// go from an edge without moving a pixel of it.
bool InLine(const MeshVertex& a, const MeshVertex& v, const MeshVertex& b) {
    // The comparison is exact and along the axes only, so a vertex on a slanted straight line
    // still counts as a corner and stays.
    return (a.position[0] == v.position[0] && v.position[0] == b.position[0]) ||
           (a.position[2] == v.position[2] && v.position[2] == b.position[2]);
}

} // namespace

// Returns the triangles reordered so that each tile's lie together; the tiles' `first` and `count`
// refer to that order, not to the one passed in. The indices must be valid for `vertices`, as they
// are used unchecked. Without a triangle the object is left cleared, which the other public
// methods accept.
std::vector<std::int32_t> MeshTiles::Build(const std::vector<glm::vec3>& vertices,
                                           const std::vector<std::int32_t>& triangles) {
    Clear();
    const std::size_t triangleCount = triangles.size() / 3;
    if (triangleCount == 0) {
        return triangles;
    }
    // The grid spans the finite vertices' width and depth.
    glm::vec3 low(0.0f), high(0.0f);
    bool any = false;
    for (const glm::vec3& v : vertices) {
        if (Finite(v)) {
            low = any ? glm::min(low, v) : v;
            high = any ? glm::max(high, v) : v;
            any = true;
        }
    }
    // Tiles per axis, aiming at kTrianglesPerTile in each if the triangles are spread evenly: ten
    // times that many triangles gives sqrt(10), rounded up to 4, so at most 16 tiles.
    const int side =
        std::clamp(static_cast<int>(std::ceil(std::sqrt(static_cast<double>(triangleCount) /
                                                        static_cast<double>(kTrianglesPerTile)))),
                   1, 64);
    const std::vector<float> sidesX = Sides(vertices, 0, low.x, high.x, side);
    const std::vector<float> sidesZ = Sides(vertices, 2, low.z, high.z, side);
    const int across = static_cast<int>(sidesX.size()) + 1;
    const int deep = static_cast<int>(sidesZ.size()) + 1;
    std::vector<int> tileOf(triangleCount);
    std::vector<std::int32_t> counts(static_cast<std::size_t>(across * deep), 0);
    for (std::size_t t = 0; t < triangleCount; ++t) {
        const glm::vec3 centre = (vertices[static_cast<std::size_t>(triangles[3 * t])] +
                                  vertices[static_cast<std::size_t>(triangles[3 * t + 1])] +
                                  vertices[static_cast<std::size_t>(triangles[3 * t + 2])]) /
                                 3.0f;
        // Rows of `across` cells, one row per z cell. A triangle goes whole to the tile of its
        // centre, so it may reach over a side; the tile's bounds are measured from its vertices
        // and still cover it.
        const int tile = CellOf(sidesZ, centre.z) * across + CellOf(sidesX, centre.x);
        tileOf[t] = tile;
        counts[static_cast<std::size_t>(tile)] += 3;
    }
    m_tiles.resize(counts.size());
    std::int32_t first = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        // Each tile starts where the ones before it end: counts of 6, 0 and 9 give starts 0, 6 and
        // 6. Below, `count` climbs from 0 again as the write position within the tile.
        m_tiles[i].first = first;
        first += counts[i];
    }
    std::vector<std::int32_t> ordered(triangles.size());
    for (std::size_t t = 0; t < triangleCount; ++t) {
        Tile& tile = m_tiles[static_cast<std::size_t>(tileOf[t])];
        for (int corner = 0; corner < 3; ++corner) {
            const std::int32_t index = triangles[3 * t + static_cast<std::size_t>(corner)];
            ordered[static_cast<std::size_t>(tile.first + tile.count)] = index;
            ++tile.count;
            tile.vertices.push_back(index);
        }
    }
    // The tiles that hold triangles, numbered anew.
    std::vector<int> kept(m_tiles.size(), -1);
    int next = 0;
    for (std::size_t i = 0; i < m_tiles.size(); ++i) {
        // The new numbers follow the old order, which erase_if keeps, so tileOf matches m_tiles
        // after the empty tiles have gone.
        kept[i] = m_tiles[i].count > 0 ? next++ : -1;
    }
    for (int& tile : tileOf) {
        tile = kept[static_cast<std::size_t>(tile)];
    }
    std::erase_if(m_tiles, [](const Tile& tile) { return tile.count == 0; });
    for (Tile& tile : m_tiles) {
        std::sort(tile.vertices.begin(), tile.vertices.end());
        tile.vertices.erase(std::unique(tile.vertices.begin(), tile.vertices.end()),
                            tile.vertices.end());
        Measure(vertices, tile);
    }
    m_indices = ordered;
    // The tiles using vertex v sit in m_tilesOf from m_tilesFrom[v] up to m_tilesFrom[v + 1].
    // Counts are written one slot late, so the running sum turns them into starts: vertices used
    // by 1 and 2 tiles give 0, 1, 3.
    m_tilesFrom.assign(vertices.size() + 1, 0);
    for (const Tile& tile : m_tiles) {
        for (const std::int32_t index : tile.vertices) {
            ++m_tilesFrom[static_cast<std::size_t>(index) + 1];
        }
    }
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        m_tilesFrom[i + 1] += m_tilesFrom[i];
    }
    m_tilesOf.assign(static_cast<std::size_t>(m_tilesFrom.back()), 0);
    // A copy serves as the write positions, because the starts themselves must survive.
    std::vector<std::int32_t> fill(m_tilesFrom.begin(), m_tilesFrom.end() - 1);
    for (std::size_t i = 0; i < m_tiles.size(); ++i) {
        for (const std::int32_t index : m_tiles[i].vertices) {
            m_tilesOf[static_cast<std::size_t>(fill[static_cast<std::size_t>(index)]++)] =
                static_cast<std::int32_t>(i);
        }
    }
    // Needs m_tilesFrom filled and `tileOf` renumbered; it works on the triangles in the caller's
    // order, which is how tileOf is indexed.
    FindOutlines(vertices.size(), triangles, tileOf);
    return ordered;
}

void MeshTiles::Clear() {
    m_tiles.clear();
    m_tilesFrom.clear();
    m_tilesOf.clear();
    m_indices.clear();
    m_coarse.clear();
    m_coarseCapacity = 0;
}

// Each tile's outline: the edges of its triangles that no other of its triangles runs back
// along, joined head to tail. Kept only for one loop round a piece without holes (vertices
// minus edges plus triangles is 1) with every edge met once each way at most. An outline edge
// no triangle at all runs back along is the mesh's own edge: its vertices always stay.
void MeshTiles::FindOutlines(std::size_t vertexCount, const std::vector<std::int32_t>& triangles,
                             const std::vector<int>& tileOf) {
    const std::size_t triangleCount = triangles.size() / 3;
    // The triangles round each vertex.
    std::vector<std::int32_t> start(vertexCount + 1, 0);
    for (const std::int32_t index : triangles) {
        ++start[static_cast<std::size_t>(index) + 1];
    }
    for (std::size_t i = 0; i < vertexCount; ++i) {
        start[i + 1] += start[i];
    }
    std::vector<std::int32_t> around(triangles.size());
    std::vector<std::int32_t> fill(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        around[static_cast<std::size_t>(fill[static_cast<std::size_t>(triangles[i])]++)] =
            static_cast<std::int32_t>(i / 3);
    }
    // A vertex inside one tile: only that tile uses it and its triangles close round it (every
    // edge out of it comes back in). Every edge at such a vertex runs back along a triangle of
    // the same tile, so it is no outline edge and needs no search.
    std::vector<bool> inner(vertexCount, false);
    for (std::size_t v = 0; v < vertexCount; ++v) {
        constexpr std::int32_t kMost = 16;
        const std::int32_t count = start[v + 1] - start[v];
        if (m_tilesFrom[v + 1] - m_tilesFrom[v] != 1 || count > kMost || count == 0) {
            continue;
        }
        std::int32_t out[kMost], in[kMost];
        for (std::int32_t k = 0; k < count; ++k) {
            const auto u = static_cast<std::size_t>(around[static_cast<std::size_t>(start[v] + k)]);
            const int corner = triangles[3 * u] == static_cast<std::int32_t>(v)       ? 0
                               : triangles[3 * u + 1] == static_cast<std::int32_t>(v) ? 1
                                                                                      : 2;
            // In each triangle one edge leaves v and one arrives. Triangles (v,a,b), (v,b,c),
            // (v,c,a) leave towards a, b, c and arrive from b, c, a: the same set, so the fan is
            // closed. Without the last one it is a, b against b, c, and v is not inner. A vertex
            // with more than kMost triangles merely takes the slower search.
            out[k] = triangles[3 * u + static_cast<std::size_t>((corner + 1) % 3)];
            in[k] = triangles[3 * u + static_cast<std::size_t>((corner + 2) % 3)];
        }
        std::sort(out, out + count);
        std::sort(in, in + count);
        inner[v] = std::equal(out, out + count, in);
    }
    auto runs = [&](std::int32_t t, std::int32_t from, std::int32_t to) {
        const std::int32_t* c = &triangles[3 * static_cast<std::size_t>(t)];
        return (c[0] == from && c[1] == to) || (c[1] == from && c[2] == to) ||
               (c[2] == from && c[0] == to);
    };
    struct Open {
        std::int32_t from, to;
        bool operator<(const Open& other) const { return from < other.from; }
    };
    std::vector<std::vector<Open>> open(m_tiles.size());
    std::vector<bool> broken(m_tiles.size(), false);
    m_onEdge.assign(vertexCount, 0);
    for (std::size_t t = 0; t < triangleCount; ++t) {
        const auto tile = static_cast<std::size_t>(tileOf[t]);
        for (int corner = 0; corner < 3; ++corner) {
            const std::int32_t a = triangles[3 * t + static_cast<std::size_t>(corner)];
            const std::int32_t b = triangles[3 * t + static_cast<std::size_t>((corner + 1) % 3)];
            if (inner[static_cast<std::size_t>(a)] || inner[static_cast<std::size_t>(b)]) {
                continue;
            }
            int back = 0;
            bool backInTile = false;
            // A triangle running from b to a must use b, so only those round b are searched.
            // Finding none makes a to b an edge of the mesh; finding one in another tile makes it
            // a border between tiles. Both go into this tile's outline.
            for (std::int32_t k = start[static_cast<std::size_t>(b)];
                 k < start[static_cast<std::size_t>(b) + 1]; ++k) {
                const std::int32_t u = around[static_cast<std::size_t>(k)];
                if (runs(u, b, a)) {
                    ++back;
                    backInTile = tileOf[static_cast<std::size_t>(u)] == tileOf[t];
                }
            }
            // Two triangles running back along one edge: not one piece. (An outline edge met
            // twice the same way shows below, as an outline passing a vertex twice.)
            if (back > 1) {
                broken[tile] = true;
            } else if (!backInTile) {
                open[tile].push_back({a, b});
            }
            if (back == 0) {
                m_onEdge[static_cast<std::size_t>(a)] = 1;
                m_onEdge[static_cast<std::size_t>(b)] = 1;
            }
        }
    }
    // A tile's form is never more than its own triangles.
    m_coarseCapacity = m_indices.size();
    for (std::size_t i = 0; i < m_tiles.size(); ++i) {
        Tile& tile = m_tiles[i];
        tile.outline.clear();
        tile.pieces.clear();
        tile.whole.clear();
        tile.twins.clear();
        // Every tile starts dirty, so the first Coarsen after Build covers the whole mesh.
        tile.dirty = true;
        tile.stuck = false;
        tile.coarse.clear();
        std::vector<Open>& edges = open[i];
        const auto faces = static_cast<std::size_t>(tile.count / 3);
        // Inner edges belong to two triangles and outline edges to one, so edges are (3 * faces +
        // outline) / 2; the test is the piece rule doubled to stay in whole numbers. A 2 by 2
        // block of cells has 9 vertices, 8 triangles and 8 outline edges: 2 * 17 equals 24 + 8 +
        // 2. A 3 by 3 block without its middle gives 64 against 66 and is refused.
        if (broken[i] || edges.size() < 3 ||
            2 * (tile.vertices.size() + faces) != 3 * faces + edges.size() + 2) {
            continue;
        }
        std::sort(edges.begin(), edges.end());
        auto after = [&](std::int32_t from) -> const Open* {
            const auto hit = std::lower_bound(edges.begin(), edges.end(), Open{from, 0});
            if (hit == edges.end() || hit->from != from ||
                (hit + 1 != edges.end() && (hit + 1)->from == from)) {
                return nullptr; // none, or a vertex the outline passes twice
            }
            return &*hit;
        };
        std::vector<std::int32_t> loop;
        const Open* edge = &edges.front();
        // Follows each edge to the one starting where it ends. Coming home before all edges are
        // used means there is more than one loop, and the tile keeps an empty outline, which makes
        // Part leave it to its own triangles.
        while (edge != nullptr && loop.size() < edges.size()) {
            loop.push_back(edge->from);
            edge = after(edge->to);
            if (edge != nullptr && edge->from == loop.front()) {
                break;
            }
        }
        if (edge == nullptr || edge->from != loop.front() || loop.size() != edges.size()) {
            continue;
        }
        tile.outline = std::move(loop);
    }
    m_kept.assign(vertexCount, 0);
    m_local.assign(vertexCount, 0);
}

bool MeshTiles::IsFlat(const Tile& tile, const std::vector<MeshVertex>& vertices) const {
    if (tile.outline.empty()) {
        return false;
    }
    const MeshVertex& first = vertices[static_cast<std::size_t>(tile.vertices.front())];
    for (const std::int32_t index : tile.vertices) {
        const MeshVertex& v = vertices[static_cast<std::size_t>(index)];
        if (!SameSurface(v, first) || !Finite(v)) {
            return false;
        }
    }
    // Every triangle winds the same way seen from above: none folded over another.
    bool clockwise = false;
    for (std::int32_t i = tile.first; i < tile.first + tile.count; i += 3) {
        const std::int32_t* t = &m_indices[static_cast<std::size_t>(i)];
        const double turn = GroundTurn(vertices[static_cast<std::size_t>(t[0])],
                                       vertices[static_cast<std::size_t>(t[1])],
                                       vertices[static_cast<std::size_t>(t[2])]);
        // A triangle without area has no side to compare, so it rules the tile out. The first
        // triangle only sets the direction for the rest.
        if (turn == 0.0 || !std::isfinite(turn) || (i != tile.first && (turn < 0.0) != clockwise)) {
            return false;
        }
        clockwise = turn < 0.0;
    }
    return true;
}

// Splits a tile into flat pieces, each with an outline that can be filled anew, and `whole`, the
// indices of triangles to be drawn as they are. A tile that is flat throughout skips the search
// and reuses its own outline as the single piece. No pieces at all means the tile is drawn from
// its own triangles.
void MeshTiles::Part(Tile& tile, const std::vector<MeshVertex>& vertices) {
    tile.pieces.clear();
    tile.whole.clear();
    if (tile.outline.empty()) {
        return;
    }
    if (IsFlat(tile, vertices)) {
        const std::int32_t* t = &m_indices[static_cast<std::size_t>(tile.first)];
        const glm::vec2 a = Ground(vertices[static_cast<std::size_t>(t[0])]);
        const glm::vec2 b = Ground(vertices[static_cast<std::size_t>(t[1])]);
        const glm::vec2 c = Ground(vertices[static_cast<std::size_t>(t[2])]);
        Piece piece;
        piece.outline = tile.outline;
        // One triangle's turn is enough, as IsFlat found the same direction in all of them. On the
        // ground (0,0), (1,0), (0,1) gives 1, so not clockwise.
        piece.clockwise = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < 0.0f;
        tile.pieces.push_back(std::move(piece));
    } else {
        // The tile's triangles by its own vertex numbers.
        const std::int32_t* triangles = &m_indices[static_cast<std::size_t>(tile.first)];
        const auto count = static_cast<std::size_t>(tile.count);
        for (std::size_t k = 0; k < tile.vertices.size(); ++k) {
            // m_local is scratch space shared by all tiles: only the entries of this tile's
            // vertices are set here, the others may be left from an earlier tile.
            m_local[static_cast<std::size_t>(tile.vertices[k])] = static_cast<std::int32_t>(k);
        }
        std::vector<std::int32_t> corners(count);
        for (std::size_t i = 0; i < count; ++i) {
            corners[i] = m_local[static_cast<std::size_t>(triangles[i])];
        }
        // The twins follow from the indices alone, so they stay good when vertices move and are
        // worked out once per Build.
        if (tile.twins.empty()) {
            TwinEdges(corners.data(), count / 3, tile.vertices.size(), tile.twins);
        }
        std::vector<FlatPiece> found;
        FindFlatPieces(vertices, tile.vertices, corners.data(), count / 3, tile.twins, found,
                       tile.whole);
        for (FlatPiece& flat : found) {
            Piece piece;
            piece.outline = std::move(flat.outline);
            piece.clockwise = flat.clockwise;
            tile.pieces.push_back(std::move(piece));
        }
    }
    for (Piece& piece : tile.pieces) {
        const std::size_t n = piece.outline.size();
        piece.corners.resize(n);
        for (std::size_t k = 0; k < n; ++k) {
            const auto at = [&](std::size_t j) -> const MeshVertex& {
                return vertices[static_cast<std::size_t>(piece.outline[j % n])];
            };
            // Adding n - 1 rather than taking 1 away keeps the unsigned index from wrapping at k =
            // 0. With ground points (0,0), (1,0), (2,0) in a row, the middle one may go unless it
            // lies on the mesh's edge.
            piece.corners[k] = m_onEdge[static_cast<std::size_t>(piece.outline[k])] != 0 ||
                               !InLine(at(k + n - 1), at(k), at(k + 1));
        }
    }
}

// Marks in `remake` the tiles using a touched vertex, then decides afresh which vertices stay. The
// flags are cleared first and afterwards only set, so a vertex stays as soon as one tile needs it.
void MeshTiles::Keep(const std::vector<std::int32_t>& touched, std::vector<std::uint8_t>& remake) {
    for (const std::int32_t index : touched) {
        m_kept[static_cast<std::size_t>(index)] = 0;
        for (auto k = static_cast<std::size_t>(m_tilesFrom[static_cast<std::size_t>(index)]);
             k < static_cast<std::size_t>(m_tilesFrom[static_cast<std::size_t>(index) + 1]); ++k) {
            std::uint8_t& mark = remake[static_cast<std::size_t>(m_tilesOf[k])];
            // The maximum keeps a 2 from being lowered to 1 when a tile is reached again through a
            // shared vertex.
            mark = std::max<std::uint8_t>(mark, 1);
        }
    }
    // A vertex stays where a triangle drawn as it is uses it, where it is the mesh's edge, or
    // where it turns a corner of an outline; the rest of the outlines' vertices go. Every tile
    // using a touched vertex is marked, so each such vertex is measured again in full; the
    // others are set again to what they held.
    for (std::size_t i = 0; i < m_tiles.size(); ++i) {
        const Tile& tile = m_tiles[i];
        if (remake[i] == 0) {
            continue;
        }
        if (tile.pieces.empty() || tile.stuck) {
            for (const std::int32_t index : tile.vertices) {
                m_kept[static_cast<std::size_t>(index)] = 1;
            }
            continue;
        }
        for (const std::int32_t index : tile.whole) {
            m_kept[static_cast<std::size_t>(index)] = 1;
        }
        for (const Piece& piece : tile.pieces) {
            for (std::size_t k = 0; k < piece.outline.size(); ++k) {
                if (piece.corners[k]) {
                    m_kept[static_cast<std::size_t>(piece.outline[k])] = 1;
                }
            }
        }
    }
}

// Fills the outlines of the marked tiles from the vertices Keep left, and returns whether any
// tile's coarse triangles differ from before. Tiles whose outline could not be filled are added to
// `stuck`; the caller has to run Keep and Assemble again for them.
bool MeshTiles::Assemble(const std::vector<MeshVertex>& vertices,
                         const std::vector<std::uint8_t>& remake,
                         std::vector<std::int32_t>& stuck) {
    bool changed = false;
    std::vector<std::int32_t> kept;
    std::vector<glm::vec2> corners;
    std::vector<std::int32_t> triangles;
    for (std::size_t i = 0; i < m_tiles.size(); ++i) {
        Tile& tile = m_tiles[i];
        if (remake[i] == 0) {
            continue;
        }
        // A neighbour (1) is remade only if one of its pieces now keeps other vertices; a changed
        // tile (2) always is, since its positions or its `whole` may differ even with the same
        // outline.
        bool same = remake[i] == 1;
        for (Piece& piece : tile.pieces) {
            kept.clear();
            for (const std::int32_t index : piece.outline) {
                if (m_kept[static_cast<std::size_t>(index)] != 0) {
                    kept.push_back(index);
                }
            }
            if (kept != piece.kept) {
                piece.kept = kept;
                same = false;
            }
        }
        if (same) {
            continue;
        }
        std::vector<std::int32_t> coarse;
        // A stuck tile gets no pieces, so `coarse` stays empty and Visible falls back to its own
        // triangles.
        const std::size_t pieces = tile.stuck ? 0 : tile.pieces.size();
        for (std::size_t p = 0; p < pieces; ++p) {
            const Piece& piece = tile.pieces[p];
            corners.clear();
            triangles.clear();
            for (const std::int32_t index : piece.kept) {
                corners.push_back(Ground(vertices[static_cast<std::size_t>(index)]));
            }
            if (!TriangulateOutline(corners, piece.clockwise, triangles)) {
                // Its neighbours may have let vertices go that its own triangles use.
                tile.stuck = true;
                stuck.push_back(static_cast<std::int32_t>(i));
                coarse.clear();
                break;
            }
            for (const std::int32_t corner : triangles) {
                // The triangulation numbers corners within the outline; this turns them back into
                // the mesh's vertex indices.
                coarse.push_back(piece.kept[static_cast<std::size_t>(corner)]);
            }
        }
        if (!coarse.empty()) {
            coarse.insert(coarse.end(), tile.whole.begin(), tile.whole.end());
        }
        // No smaller: every outline vertex kept, so its own triangles meet the same neighbours.
        if (coarse.size() >= static_cast<std::size_t>(tile.count)) {
            coarse.clear();
        }
        if (coarse != tile.coarse) {
            tile.coarse = std::move(coarse);
            changed = true;
        }
    }
    return changed;
}

// Brings the coarse triangles up to date after Build or Moved; true means the coarse index list
// has changed. `vertices` must have as many entries as Build was given, otherwise nothing is done
// and the tiles stay dirty.
bool MeshTiles::Coarsen(const std::vector<MeshVertex>& vertices) {
    if (m_tiles.empty() || vertices.size() != m_kept.size()) {
        return false;
    }
    // Only the changed tiles and the tiles sharing a vertex with one can keep other vertices:
    // a cut looks at the few tiles round its hole, not at every outline of the plane.
    std::vector<std::uint8_t> remake(m_tiles.size(), 0); // 2: changed, 1: a neighbour of one
    std::vector<std::int32_t> touched;                   // the vertices of changed tiles
    for (std::size_t i = 0; i < m_tiles.size(); ++i) {
        Tile& tile = m_tiles[i];
        if (!tile.dirty) {
            continue;
        }
        tile.dirty = false;
        tile.stuck = false;
        remake[i] = 2;
        touched.insert(touched.end(), tile.vertices.begin(), tile.vertices.end());
        Part(tile, vertices);
    }
    bool changed = false;
    std::vector<std::int32_t> stuck;
    // The first round handles the dirty tiles, each later one the tiles that got stuck in the
    // round before. A stuck tile is not triangulated again in this call, so it can get stuck only
    // once and the loop ends.
    while (!touched.empty()) {
        Keep(touched, remake);
        stuck.clear();
        // Assemble stands on the left so that it still runs once `changed` is true.
        changed = Assemble(vertices, remake, stuck) || changed;
        // A tile drawn whole after all keeps every vertex: its neighbours are made again.
        touched.clear();
        std::fill(remake.begin(), remake.end(), std::uint8_t{0});
        for (const std::int32_t i : stuck) {
            remake[static_cast<std::size_t>(i)] = 2;
            const Tile& tile = m_tiles[static_cast<std::size_t>(i)];
            touched.insert(touched.end(), tile.vertices.begin(), tile.vertices.end());
        }
    }
    if (changed) {
        m_coarse.clear();
        for (Tile& tile : m_tiles) {
            // A list that grows or shrinks shifts all those behind it, so every tile's start is
            // set again, including tiles that were not remade.
            tile.coarseFirst = coarseBase() + static_cast<std::int32_t>(m_coarse.size());
            m_coarse.insert(m_coarse.end(), tile.coarse.begin(), tile.coarse.end());
        }
    }
    return changed;
}

// Takes the vertices from `first` up to but not including `end`, cut to the mesh's vertex count.
// Triangles stay in the tiles Build gave them; only bounds are measured again. Coarsen has to
// follow before Visible, which would otherwise still hand out triangles made for the old
// positions.
void MeshTiles::Moved(const std::vector<glm::vec3>& vertices, std::size_t first, std::size_t end) {
    end = std::min(end, m_tilesFrom.empty() ? 0 : m_tilesFrom.size() - 1);
    if (first >= end) {
        return;
    }
    std::vector<std::int32_t> hit;
    // The tile lists of neighbouring vertices lie end to end, so one stretch covers the whole
    // range. A tile appears once for each of its vertices there, hence the sort and unique below.
    for (auto k = static_cast<std::size_t>(m_tilesFrom[first]);
         k < static_cast<std::size_t>(m_tilesFrom[end]); ++k) {
        hit.push_back(m_tilesOf[k]);
    }
    std::sort(hit.begin(), hit.end());
    hit.erase(std::unique(hit.begin(), hit.end()), hit.end());
    for (const std::int32_t index : hit) {
        Tile& tile = m_tiles[static_cast<std::size_t>(index)];
        Measure(vertices, tile);
        tile.dirty = true;
    }
}

void MeshTiles::Visible(const Frustum& frustum, const glm::mat4& model,
                        std::vector<Run>& runs) const {
    runs.clear();
    for (const Tile& tile : m_tiles) {
        if (!frustum.Intersects(TransformBounds(tile.bounds, model))) {
            continue;
        }
        const Run run = tile.coarse.empty()
                            ? Run{tile.first, tile.count}
                            : Run{tile.coarseFirst, static_cast<std::int32_t>(tile.coarse.size())};
        // Tiles whose indices follow on directly are drawn in one go: runs of 30 from 0 and 12
        // from 30 become 42 from 0. A culled tile in between breaks the run.
        if (!runs.empty() && runs.back().first + runs.back().count == run.first) {
            runs.back().count += run.count;
        } else {
            runs.push_back(run);
        }
    }
}

// The first finite vertex seeds the box, so the starting zeros do not stretch it to the origin. If
// no vertex is finite the box is a point at the origin.
void MeshTiles::Measure(const std::vector<glm::vec3>& vertices, Tile& tile) {
    glm::vec3 low(0.0f), high(0.0f);
    bool any = false;
    for (const std::int32_t index : tile.vertices) {
        const glm::vec3& v = vertices[static_cast<std::size_t>(index)];
        if (Finite(v)) {
            low = any ? glm::min(low, v) : v;
            high = any ? glm::max(high, v) : v;
            any = true;
        }
    }
    tile.bounds = Bounds::FromMinMax(low, high);
}

} // namespace Engine
