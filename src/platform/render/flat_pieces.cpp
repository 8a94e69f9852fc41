/*
 * Sorts one tile's triangles into flat patches, each given as a single outline, and a remainder
 * drawn triangle by triangle. TwinEdges pairs each edge with the one running back along it, and
 * FindFlatPieces hands those pairs to a Parting. That groups triangles by identical surface,
 * floods each group into connected parts, and emits a part, cuts it in two and floods again, or
 * gives it back. The state shared by these steps is m_group, one set number per triangle: what
 * holds -1 at the end forms the remainder.
 */
#include "platform/render/flat_pieces.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace Engine {

namespace {

// Cuts one patch takes at most: a few dips in one tile.
constexpr int kMostCuts = 8;

// Good for one Run: the group numbers are not reset afterwards. It keeps references to the
// caller's vectors and the bare corners pointer, so all of them must outlive it.
class Parting {
public:
    Parting(const std::vector<MeshVertex>& vertices, const std::vector<std::int32_t>& vertexOf,
            const std::int32_t* corners, std::size_t count, const std::vector<std::int32_t>& twins,
            std::vector<FlatPiece>& pieces, std::vector<std::int32_t>& whole)
        : m_vertices(vertices), m_vertexOf(vertexOf), m_corners(corners), m_count(count),
          m_twins(twins), m_pieces(pieces), m_whole(whole), m_group(count, -1),
          m_seen(vertexOf.size(), 0), m_leaves(vertexOf.size(), 0), m_walked(vertexOf.size(), 0),
          m_next(vertexOf.size(), 0) {}

    void Run() {
        // Triangles whose three vertices are alike, sorted by what they hold; each such kind
        // must wind one way, or none of it is flat.
        std::vector<std::int32_t> kindOf(m_count, -1);
        std::vector<std::int32_t> kinds;     // a vertex of each kind
        std::vector<std::uint8_t> kindWinds; // 1 clockwise, 2 counter-clockwise, 3 both
        for (std::size_t t = 0; t < m_count; ++t) {
            const MeshVertex& a = At(t, 0);
            const MeshVertex& b = At(t, 1);
            const MeshVertex& c = At(t, 2);
            const double turn = GroundTurn(a, b, c);
            // A triangle of no area on the ground (turn 0) winds neither way, so like one with a
            // broken position it joins no kind and keeps group -1.
            if (!Finite(a) || !Finite(b) || !Finite(c) || !SameSurface(a, b) ||
                !SameSurface(a, c) || turn == 0.0 || !std::isfinite(turn)) {
                continue;
            }
            std::size_t kind = 0;
            while (kind < kinds.size() &&
                   !SameSurface(m_vertices[static_cast<std::size_t>(kinds[kind])], a)) {
                ++kind;
            }
            if (kind == kinds.size()) {
                kinds.push_back(Vertex(3 * t));
                kindWinds.push_back(0);
            }
            // One bit per direction: a kind with a clockwise and a counter-clockwise triangle ends
            // at 1 | 2 = 3.
            kindWinds[kind] |= turn < 0.0 ? 1 : 2;
            kindOf[t] = static_cast<std::int32_t>(kind);
        }
        for (std::size_t kind = 0; kind < kinds.size(); ++kind) {
            std::vector<std::int32_t> patch;
            for (std::size_t t = 0; t < m_count; ++t) {
                if (kindOf[t] == static_cast<std::int32_t>(kind)) {
                    patch.push_back(static_cast<std::int32_t>(t));
                }
            }
            // No single clockwise flag would fit, so the kind is given up as a whole, even where
            // its parts do not touch.
            if (kindWinds[kind] == 3) {
                Whole(patch);
                continue;
            }
            // Piece copies this into what it emits, so it must be set before Components starts on
            // the kind.
            m_clockwise = kindWinds[kind] == 1;
            const int group = m_groups++;
            for (const std::int32_t t : patch) {
                m_group[static_cast<std::size_t>(t)] = group;
            }
            Components(patch, group, 0);
        }
        // What is in no piece is drawn as it is, in the tile's order.
        for (std::size_t t = 0; t < m_count; ++t) {
            if (m_group[t] < 0) {
                for (std::size_t k = 0; k < 3; ++k) {
                    m_whole.push_back(Vertex(3 * t + k));
                }
            }
        }
    }

private:
    // Slot 3 t + k gives the tile's own vertex number, and m_vertexOf turns that into the mesh's.
    std::int32_t Vertex(std::size_t slot) const {
        return m_vertexOf[static_cast<std::size_t>(m_corners[slot])];
    }
    const MeshVertex& At(std::size_t t, int corner) const {
        return m_vertices[static_cast<std::size_t>(
            Vertex(3 * t + static_cast<std::size_t>(corner)))];
    }

    // Only resets the group; Run writes the remainder later, which keeps it in the tile's order
    // whatever order parts were refused in.
    void Whole(const std::vector<std::int32_t>& set) {
        for (const std::int32_t t : set) {
            m_group[static_cast<std::size_t>(t)] = -1;
        }
    }

    // The triangles of `set` (all in `group`) joined edge to edge, each part looked at alone.
    void Components(const std::vector<std::int32_t>& set, int group, int cuts) {
        std::vector<std::int32_t> part, stack;
        for (const std::int32_t first : set) {
            // Flooding moves triangles from `group` to a new number, so those taken by an earlier
            // part are skipped. Numbers are not reused, so no cut made inside Piece can bring one
            // back.
            if (m_group[static_cast<std::size_t>(first)] != group) {
                continue;
            }
            const int own = m_groups++;
            part.clear();
            stack.assign(1, first);
            m_group[static_cast<std::size_t>(first)] = own;
            while (!stack.empty()) {
                const std::int32_t t = stack.back();
                stack.pop_back();
                part.push_back(t);
                for (int k = 0; k < 3; ++k) {
                    const std::int32_t twin =
                        m_twins[3 * static_cast<std::size_t>(t) + static_cast<std::size_t>(k)];
                    // A slot divided by 3 is its triangle: slot 7 is edge 1 of triangle 2. Marking
                    // on push keeps a triangle reached over two edges from being stacked twice.
                    if (twin >= 0 && m_group[static_cast<std::size_t>(twin / 3)] == group) {
                        m_group[static_cast<std::size_t>(twin / 3)] = own;
                        stack.push_back(twin / 3);
                    }
                }
            }
            Piece(part, own, cuts);
        }
    }

    // One part joined edge to edge: a piece when its outline is one loop round a patch without
    // holes; else cut through a hole, or drawn as it is.
    void Piece(const std::vector<std::int32_t>& part, int group, int cuts) {
        // Per vertex of the tile, marks of this look: seen, left by an outline edge (to
        // m_next), walked by a loop.
        const int stamp = ++m_stamp;
        std::size_t vertexCount = 0;
        std::vector<std::int32_t> starts; // each outline edge's first vertex
        for (const std::int32_t t : part) {
            for (std::size_t k = 0; k < 3; ++k) {
                const std::size_t slot = 3 * static_cast<std::size_t>(t) + k;
                const auto from = static_cast<std::size_t>(m_corners[slot]);
                // Marks of earlier looks hold smaller stamps and count as unset, so the arrays
                // need no clearing for each part.
                if (m_seen[from] != stamp) {
                    m_seen[from] = stamp;
                    ++vertexCount;
                }
                const std::int32_t twin = m_twins[slot];
                if (twin >= 0 && m_group[static_cast<std::size_t>(twin / 3)] == group) {
                    continue;
                }
                // An outline passing a vertex twice is none.
                if (m_leaves[from] == stamp) {
                    // m_next has room for one edge per vertex; two holes touching at a corner
                    // would need two.
                    Whole(part);
                    return;
                }
                m_leaves[from] = stamp;
                m_next[from] = m_corners[3 * static_cast<std::size_t>(t) + (k + 1) % 3];
                starts.push_back(static_cast<std::int32_t>(from));
            }
        }
        const std::size_t edgeCount = starts.size();
        std::vector<std::vector<std::int32_t>> loops;
        for (const std::int32_t start : starts) {
            if (m_walked[static_cast<std::size_t>(start)] == stamp) {
                continue;
            }
            std::vector<std::int32_t> loop;
            auto at = static_cast<std::size_t>(start);
            do {
                // Meeting a vertex with no outline edge, or one already walked, means the edges do
                // not close into separate loops.
                if (m_leaves[at] != stamp || m_walked[at] == stamp) {
                    Whole(part);
                    return;
                }
                m_walked[at] = stamp;
                loop.push_back(m_vertexOf[at]);
                at = static_cast<std::size_t>(m_next[at]);
            } while (at != static_cast<std::size_t>(start));
            loops.push_back(std::move(loop));
        }
        // Vertices minus edges plus triangles: 1 for a patch without holes, one less per hole.
        const std::size_t faces = part.size();
        // Inner edges belong to two triangles, so there are (3 faces + outline edges) / 2 edges. A
        // square of two triangles gives 4 - (6 + 4) / 2 + 2 = 1, as 2 - 1 loop asks; a ring of 8
        // triangles on 8 vertices with two loops of 4 gives 8 - (24 + 8) / 2 + 8 = 0, as 2 - 2
        // asks.
        const auto euler = static_cast<long>(vertexCount) -
                           static_cast<long>((3 * faces + edgeCount) / 2) +
                           static_cast<long>(faces);
        if ((3 * faces + edgeCount) % 2 != 0 || euler != 2 - static_cast<long>(loops.size())) {
            Whole(part);
            return;
        }
        if (loops.size() == 1) {
            m_pieces.push_back({std::move(loops.front()), m_clockwise});
            return;
        }
        // Both sides of a cut go on with cuts + 1, so this bounds the depth of the recursion.
        if (cuts < kMostCuts) {
            Cut(part, loops, cuts);
        } else {
            Whole(part);
        }
    }

    // Cuts the part along a vertex coordinate through the middle of one of its holes, so each
    // side holds that hole as a notch in its outline.
    void Cut(const std::vector<std::int32_t>& part,
             const std::vector<std::vector<std::int32_t>>& loops, int cuts) {
        // The outline round the rest encloses the most ground; any other loop is a hole.
        auto area = [&](const std::vector<std::int32_t>& loop) {
            // Signed triangles fanned from the first vertex, so inward bends cancel; the absolute
            // value is needed as holes run the other way round.
            double twice = 0.0;
            const MeshVertex& o = m_vertices[static_cast<std::size_t>(loop.front())];
            for (std::size_t k = 1; k + 1 < loop.size(); ++k) {
                twice += GroundTurn(o, m_vertices[static_cast<std::size_t>(loop[k])],
                                    m_vertices[static_cast<std::size_t>(loop[k + 1])]);
            }
            return std::abs(twice);
        };
        std::size_t outer = 0;
        double most = -1.0;
        for (std::size_t i = 0; i < loops.size(); ++i) {
            const double a = area(loops[i]);
            if (a > most) {
                most = a;
                outer = i;
            }
        }
        // One hole per cut; any others turn up again when the sides are looked at.
        const std::vector<std::int32_t>& hole = loops[outer == 0 ? 1 : 0];
        auto coordinate = [&](std::int32_t v, int axis) {
            return m_vertices[static_cast<std::size_t>(v)].position[axis];
        };
        int axis = -1;
        float line = 0.0f;
        float spans[2][2];
        for (const int a : {0, 2}) {
            float low = coordinate(hole.front(), a), high = low;
            for (const std::int32_t v : hole) {
                low = std::min(low, coordinate(v, a));
                high = std::max(high, coordinate(v, a));
            }
            spans[a / 2][0] = low;
            spans[a / 2][1] = high;
        }
        const int wider = spans[1][1] - spans[1][0] > spans[0][1] - spans[0][0] ? 2 : 0;
        for (const int a : {wider, 2 - wider}) {
            const float low = spans[a / 2][0], high = spans[a / 2][1];
            const float middle = low + (high - low) / 2.0f;
            bool found = false;
            for (const std::int32_t v : hole) {
                const float c = coordinate(v, a);
                // Strictly inside, since a line at the hole's edge would only touch it. With
                // coordinates 0, 1, 3 and 4 the middle is 2, and of the equally near 1 and 3 the
                // lower is taken, whatever the loop's order.
                if (c > low && c < high &&
                    (!found || std::abs(c - middle) < std::abs(line - middle) ||
                     (std::abs(c - middle) == std::abs(line - middle) && c < line))) {
                    line = c;
                    found = true;
                }
            }
            if (found) {
                axis = a;
                break;
            }
        }
        // A single square cell, say, has corners only at its lowest and highest x and z, so no
        // line passes through it.
        if (axis < 0) {
            Whole(part);
            return;
        }
        std::vector<std::int32_t> below, above;
        for (const std::int32_t t : part) {
            const auto u = static_cast<std::size_t>(t);
            // Triangles are not split: each goes to its centre's side, so the seam follows
            // existing edges and needs no new vertices.
            const double centre = (static_cast<double>(At(u, 0).position[axis]) +
                                   At(u, 1).position[axis] + At(u, 2).position[axis]) /
                                  3.0;
            (centre < line ? below : above).push_back(t);
        }
        if (below.empty() || above.empty()) {
            Whole(part);
            return;
        }
        for (std::vector<std::int32_t>* side : {&below, &above}) {
            // A number per side turns the edges across the seam into outline edges. The second
            // side still holds the old number while the first is worked on, which matches nothing
            // there.
            const int group = m_groups++;
            for (const std::int32_t t : *side) {
                m_group[static_cast<std::size_t>(t)] = group;
            }
            Components(*side, group, cuts + 1);
        }
    }

    const std::vector<MeshVertex>& m_vertices;
    const std::vector<std::int32_t>& m_vertexOf;
    const std::int32_t* m_corners;
    std::size_t m_count;
    const std::vector<std::int32_t>& m_twins;
    std::vector<FlatPiece>& m_pieces;
    std::vector<std::int32_t>& m_whole;
    std::vector<int> m_group; // per triangle, the set it is in; -1: drawn as it is
    int m_groups = 0;
    std::vector<int> m_seen, m_leaves, m_walked; // per vertex of the tile, the look that marked it
    std::vector<std::int32_t> m_next;            // where the outline edge out of it goes
    int m_stamp = 0;
    bool m_clockwise = false; // of the kind being parted
};

} // namespace

// Compares bits, so 0.0 and -0.0 differ. x and z are left out, as they vary across a flat piece.
bool SameSurface(const MeshVertex& a, const MeshVertex& b) {
    return std::memcmp(&a.position[1], &b.position[1], sizeof(float)) == 0 &&
           std::memcmp(a.normal, b.normal, sizeof(a.normal)) == 0 &&
           std::memcmp(a.color, b.color, sizeof(a.color)) == 0 &&
           std::memcmp(a.uv, b.uv, sizeof(a.uv)) == 0;
}

bool Finite(const MeshVertex& v) {
    return std::isfinite(v.position[0]) && std::isfinite(v.position[1]) &&
           std::isfinite(v.position[2]);
}

// In double, so thin triangles keep their sign better. With (x, z) of a (0, 0), b (1, 0) and c (0,
// 1): 1 * 1 - 0 * 0 = 1, counter-clockwise.
double GroundTurn(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c) {
    const double ax = a.position[0], az = a.position[2];
    return (static_cast<double>(b.position[0]) - ax) * (static_cast<double>(c.position[2]) - az) -
           (static_cast<double>(b.position[2]) - az) * (static_cast<double>(c.position[0]) - ax);
}

void TwinEdges(const std::int32_t* corners, std::size_t count, std::size_t vertexCount,
               std::vector<std::int32_t>& twins) {
    // The edges out of each vertex, so an edge finds the one running back among the few out of
    // its end.
    const std::size_t slots = 3 * count;
    std::vector<std::int32_t> to(slots);
    // Counts go in two places up; the running sum makes start[v + 1] the beginning of v's edges,
    // and filling `out` moves it on to their end, so afterwards start[v] to start[v + 1] bounds
    // them. With 2 edges out of vertex 0 and 1 out of vertex 1, 0 0 2 3 becomes 0 2 3 3. Corner
    // numbers must be below vertexCount.
    std::vector<std::int32_t> start(vertexCount + 2, 0);
    for (std::size_t t = 0; t < count; ++t) {
        for (std::size_t k = 0; k < 3; ++k) {
            to[3 * t + k] = corners[3 * t + (k + 1) % 3];
            ++start[static_cast<std::size_t>(corners[3 * t + k]) + 2];
        }
    }
    for (std::size_t v = 2; v < start.size(); ++v) {
        start[v] += start[v - 1];
    }
    std::vector<std::int32_t> out(slots);
    for (std::size_t slot = 0; slot < slots; ++slot) {
        out[static_cast<std::size_t>(start[static_cast<std::size_t>(corners[slot]) + 1]++)] =
            static_cast<std::int32_t>(slot);
    }
    twins.assign(slots, -1);
    for (std::size_t slot = 0; slot < slots; ++slot) {
        const std::int32_t a = corners[slot];
        const std::int32_t b = to[slot];
        // Met more than once either way: no single neighbour across it.
        int same = 0;
        for (std::int32_t k = start[static_cast<std::size_t>(a)];
             k < start[static_cast<std::size_t>(a) + 1]; ++k) {
            same += to[static_cast<std::size_t>(out[static_cast<std::size_t>(k)])] == b ? 1 : 0;
        }
        int back = 0;
        std::int32_t twin = -1;
        for (std::int32_t k = start[static_cast<std::size_t>(b)];
             k < start[static_cast<std::size_t>(b) + 1]; ++k) {
            const std::int32_t other = out[static_cast<std::size_t>(k)];
            if (to[static_cast<std::size_t>(other)] == a) {
                ++back;
                twin = other;
            }
        }
        // `same` counts the edge itself. The test reads the same from either side, so twins name
        // each other.
        if (same == 1 && back == 1) {
            twins[slot] = twin;
        }
    }
}

void FindFlatPieces(const std::vector<MeshVertex>& vertices,
                    const std::vector<std::int32_t>& vertexOf, const std::int32_t* corners,
                    std::size_t count, const std::vector<std::int32_t>& twins,
                    std::vector<FlatPiece>& pieces, std::vector<std::int32_t>& whole) {
    // Both results are replaced. `twins` must come from TwinEdges on the same triangles, as it is
    // indexed by edge slot.
    pieces.clear();
    whole.clear();
    Parting(vertices, vertexOf, corners, count, twins, pieces, whole).Run();
}

} // namespace Engine
