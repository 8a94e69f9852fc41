#pragma once
// Triangle meshes the game reads and writes (the play plane's vertices are lowered by the hole
// cutter). Shared by the renderer and the mesh colliders; both notice changes by version().

#include "platform/core/block_bounds.h"
#include "platform/core/bounds.h"
#include "platform/core/color.h"
#include "platform/core/vertex_range.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Engine {

class Mesh {
public:
    std::string name;

    const std::vector<glm::vec3>& vertices() const { return m_vertices; }
    // Replacing vertices keeps triangles, so fewer vertices than the triangles use are refused
    // with an error. Recalculate normals and bounds after moving them.
    bool SetVertices(std::vector<glm::vec3> vertices);
    // Writes `vertices` over the ones from `first` on; a range past the end is refused with an
    // error. Readers learn which vertices moved from MovedSince.
    bool SetVertices(std::size_t first, std::span<const glm::vec3> vertices);
    const std::vector<glm::vec3>& normals() const { return m_normals; }
    void SetNormals(std::vector<glm::vec3> normals);
    const std::vector<Color>& colors() const { return m_colors; }
    void SetColors(std::vector<Color> colors);
    const std::vector<glm::vec2>& uv() const { return m_uv; }
    void SetUv(std::vector<glm::vec2> uv);
    // Three indices per triangle, clockwise seen from the front (left-handed axes). Indices
    // outside the vertex list are refused with an error and the triangles stay as they were.
    const std::vector<std::int32_t>& triangles() const { return m_triangles; }
    bool SetTriangles(std::vector<std::int32_t> triangles);
    int vertexCount() const { return static_cast<int>(m_vertices.size()); }

    void RecalculateNormals();
    void RecalculateBounds();
    const Bounds& bounds() const { return m_bounds; }

    // Grows on every change; the renderer re-uploads and colliders rebuild from it.
    std::uint64_t version() const { return m_version; }
    // The vertices whose positions may differ from what they were at `version`, when nothing
    // but positions changed since (bounds recalculated, vertices replaced at the same count);
    // nothing when anything else changed or `version` is too far back to know. Lets a reader
    // that follows the mesh look at the part a cut moved instead of the whole mesh.
    std::optional<VertexRange> MovedSince(std::uint64_t version) const;
    // Names what the mesh holds: a copy has its original's until either changes, and every change
    // takes one never used before, so two meshes of the same content() hold the same data (a
    // reloaded level's plane and the last one, both copies of one untouched grid).
    std::uint64_t content() const { return m_content; }

private:
    static std::uint64_t NewContent();
    // `moved`: the change touched only these positions; absent: anything may have changed.
    void Changed(std::optional<VertexRange> moved = std::nullopt);

    std::vector<glm::vec3> m_vertices;
    std::vector<glm::vec3> m_normals;
    std::vector<Color> m_colors;
    std::vector<glm::vec2> m_uv;
    std::vector<std::int32_t> m_triangles;
    // Kept with the triangles, so replacing vertices checks them in constant time.
    std::int32_t m_largestIndex = -1;
    Bounds m_bounds;
    // The vertices' box by blocks as of m_boundsVersion: a cut measures its own blocks again.
    BlockBounds m_blockBounds;
    std::uint64_t m_boundsVersion = 0;
    std::uint64_t m_version = 0;
    std::uint64_t m_content = NewContent();
    // What the latest changes did, change v at [v % kChangesKept]; readers are a frame or two
    // behind.
    static constexpr std::size_t kChangesKept = 16;
    std::array<std::optional<VertexRange>, kChangesKept> m_changes{};
};

using MeshPtr = std::shared_ptr<Mesh>;

} // namespace Engine
