/*
 * Holds the mesh's data behind setters that check what indices depend on and then record the
 * change. Each accepted change goes through Changed, which raises the version, notes in a ring of
 * recent changes which positions moved, and takes a new content number. MovedSince joins those
 * notes for a reader that remembers the version it last saw. RecalculateBounds is such a reader
 * itself, measuring from the version of its previous call.
 */
#include "platform/core/mesh.h"

#include "platform/core/log.h"

#include <algorithm>
#include <atomic>
#include <glm/common.hpp>
#include <glm/geometric.hpp>

namespace Engine {

bool Mesh::SetVertices(std::vector<glm::vec3> vertices) {
    // Compared as signed numbers: without triangles the largest index is -1, so even an empty list
    // is accepted.
    if (static_cast<std::int64_t>(m_largestIndex) >= static_cast<std::int64_t>(vertices.size())) {
        Log::Error("Mesh " + name + ": " + std::to_string(vertices.size()) +
                   " vertices are too few for its triangles; the vertices stay as they were");
        return false;
    }
    const bool sameCount = vertices.size() == m_vertices.size();
    m_vertices = std::move(vertices);
    // At an equal count only positions changed, so the whole range is reported as moved; another
    // count is recorded as an unknown change.
    Changed(sameCount ? std::optional<VertexRange>({0, m_vertices.size()}) : std::nullopt);
    return true;
}

bool Mesh::SetVertices(std::size_t first, std::span<const glm::vec3> vertices) {
    // Written as a subtraction because first + size could wrap around; the first test keeps the
    // subtraction from going below zero.
    if (first > m_vertices.size() || vertices.size() > m_vertices.size() - first) {
        Log::Error("Mesh " + name + ": vertices " + std::to_string(first) + " to " +
                   std::to_string(first + vertices.size()) + " are past its " +
                   std::to_string(m_vertices.size()) + "; the vertices stay as they were");
        return false;
    }
    std::copy(vertices.begin(), vertices.end(),
              m_vertices.begin() + static_cast<std::ptrdiff_t>(first));
    Changed(VertexRange{first, first + vertices.size()});
    return true;
}

void Mesh::SetNormals(std::vector<glm::vec3> normals) {
    m_normals = std::move(normals);
    Changed();
}

void Mesh::SetColors(std::vector<Color> colors) {
    m_colors = std::move(colors);
    Changed();
}

void Mesh::SetUv(std::vector<glm::vec2> uv) {
    m_uv = std::move(uv);
    Changed();
}

bool Mesh::SetTriangles(std::vector<std::int32_t> triangles) {
    if (triangles.size() % 3 != 0) {
        Log::Error("Mesh " + name + ": triangle indices must come in threes");
        return false;
    }
    // Stays -1 for an empty list, which lifts the lower limit on the vertex count.
    std::int32_t largest = -1;
    for (std::int32_t index : triangles) {
        if (index < 0 || index >= vertexCount()) {
            Log::Error("Mesh " + name + ": triangle index " + std::to_string(index) +
                       " is outside its " + std::to_string(vertexCount()) + " vertices");
            return false;
        }
        largest = std::max(largest, index);
    }
    m_triangles = std::move(triangles);
    m_largestIndex = largest;
    Changed();
    return true;
}

void Mesh::RecalculateNormals() {
    std::vector<glm::vec3> normals(m_vertices.size(), glm::vec3(0.0f));
    for (size_t i = 0; i + 2 < m_triangles.size(); i += 3) {
        const auto a = static_cast<size_t>(m_triangles[i]);
        const auto b = static_cast<size_t>(m_triangles[i + 1]);
        const auto c = static_cast<size_t>(m_triangles[i + 2]);
        // Clockwise from the front in left-handed axes: (b - a) x (c - a) points out.
        const glm::vec3 face =
            glm::cross(m_vertices[b] - m_vertices[a], m_vertices[c] - m_vertices[a]);
        // The cross product's length is twice the triangle's area, so larger triangles weigh more
        // in a shared vertex's normal.
        normals[a] += face;
        normals[b] += face;
        normals[c] += face;
    }
    for (glm::vec3& normal : normals) {
        const float length = glm::length(normal);
        // Vertices in no triangle, or whose faces cancel out, have no direction to normalize and
        // get straight up.
        normal = length > 0.0f ? normal / length : glm::vec3(0, 1, 0);
    }
    m_normals = std::move(normals);
    Changed();
}

void Mesh::RecalculateBounds() {
    m_blockBounds.Update(m_vertices, MovedSince(m_boundsVersion));
    if (m_vertices.empty()) {
        m_bounds = Bounds{};
    } else if (m_blockBounds.allFinite()) {
        m_bounds = Bounds::FromMinMax(m_blockBounds.low(), m_blockBounds.high());
    } else {
        // A vertex that is not finite takes part as one pass over them all lets it.
        glm::vec3 low = m_vertices.front();
        glm::vec3 high = low;
        for (const glm::vec3& vertex : m_vertices) {
            low = glm::min(low, vertex);
            high = glm::max(high, vertex);
        }
        m_bounds = Bounds::FromMinMax(low, high);
    }
    // No position moved, so the range is empty, yet the version still grows for those who watch
    // it.
    Changed(VertexRange{});
    // Taken after Changed, so the next call does not count this call's own change.
    m_boundsVersion = m_version;
}

std::optional<VertexRange> Mesh::MovedSince(std::uint64_t version) const {
    // At version 20 the ring holds changes 5 to 20, so version 4 can still be answered; version 3
    // would need change 4, whose slot change 20 has taken over. A version above the current one is
    // refused before the subtraction can wrap.
    if (version > m_version || m_version - version > kChangesKept) {
        return std::nullopt;
    }
    VertexRange moved;
    for (std::uint64_t at = version + 1; at <= m_version; ++at) {
        const std::optional<VertexRange>& change = m_changes[at % kChangesKept];
        if (!change) {
            return std::nullopt;
        }
        if (moved.empty()) {
            moved = *change;
        } else if (!change->empty()) {
            // One range spans both, including untouched vertices between them: 0 to 10 and 50 to
            // 60 give 0 to 60.
            moved = {std::min(moved.first, change->first), std::max(moved.end, change->end)};
        }
    }
    return moved;
}

void Mesh::Changed(std::optional<VertexRange> moved) {
    ++m_version;
    m_changes[m_version % kChangesKept] = moved;
    m_content = NewContent();
}

std::uint64_t Mesh::NewContent() {
    // Shared by all meshes and atomic, so two meshes changed on different threads cannot draw the
    // same number.
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

} // namespace Engine
