#pragma once
// One tile's triangles parted into flat pieces and the rest, so a tile that a dip or a pit only
// touches still draws most of its ground by a few triangles. A piece is a patch of triangles
// whose vertices all hold the same height, normal, colour and uv, wound one way seen from above,
// one piece without holes: its outline alone draws it. A patch with holes (round a dip) is cut
// along a vertex coordinate through a hole until each part has none. Triangles with a vertex
// unlike the others, and patches that cannot be cut so, are drawn as they are.

#include "platform/render/render_gl.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Engine {

struct FlatPiece {
    std::vector<std::int32_t> outline; // its vertices, wound as its triangles
    bool clockwise = false;            // seen from above (x right, z up)
};

// The vertices hold the same height, normal, colour and uv, to the bit.
bool SameSurface(const MeshVertex& a, const MeshVertex& b);
bool Finite(const MeshVertex& v);
// Twice the signed area of (a, b, c) seen from above: above 0 counter-clockwise.
double GroundTurn(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c);

// The triangles are given by `corners`, three a triangle, each a number into the tile's own
// vertices: `vertexOf` (the mesh's vertex of each number).
//
// For each edge (edge 3 t + k runs from corner k of triangle t to corner k + 1), the edge of
// another triangle that runs back along it, or -1. Topology alone: worked out once and kept
// while the triangles stay.
void TwinEdges(const std::int32_t* corners, std::size_t count, std::size_t vertexCount,
               std::vector<std::int32_t>& twins);

// Parts `count` triangles into `pieces` and `whole` (the triangles drawn as they are, three mesh
// vertices each). The triangles are one piece without holes, each edge met once each way at
// most.
void FindFlatPieces(const std::vector<MeshVertex>& vertices,
                    const std::vector<std::int32_t>& vertexOf, const std::int32_t* corners,
                    std::size_t count, const std::vector<std::int32_t>& twins,
                    std::vector<FlatPiece>& pieces, std::vector<std::int32_t>& whole);

} // namespace Engine
