#include "platform/render/mesh_tiles.h"

#include "platform/render/frustum.h"

#include <algorithm>
#include <cmath>

namespace Engine {

std::vector<std::int32_t> MeshTiles::Build(const std::vector<glm::vec3>& vertices,
                                           const std::vector<std::int32_t>& triangles) {
    m_tiles.clear();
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
    const int side =
        std::clamp(static_cast<int>(std::ceil(std::sqrt(static_cast<double>(triangleCount) /
                                                        static_cast<double>(kTrianglesPerTile)))),
                   1, 64);
    auto cell = [&](float value, float from, float to) {
        const float share = to > from ? (value - from) / (to - from) : 0.0f;
        const int at =
            std::isfinite(share) ? static_cast<int>(share * static_cast<float>(side)) : 0;
        return std::clamp(at, 0, side - 1);
    };
    std::vector<int> tileOf(triangleCount);
    std::vector<std::int32_t> counts(static_cast<std::size_t>(side * side), 0);
    for (std::size_t t = 0; t < triangleCount; ++t) {
        const glm::vec3 centre = (vertices[static_cast<std::size_t>(triangles[3 * t])] +
                                  vertices[static_cast<std::size_t>(triangles[3 * t + 1])] +
                                  vertices[static_cast<std::size_t>(triangles[3 * t + 2])]) /
                                 3.0f;
        const int tile = cell(centre.z, low.z, high.z) * side + cell(centre.x, low.x, high.x);
        tileOf[t] = tile;
        counts[static_cast<std::size_t>(tile)] += 3;
    }
    m_tiles.resize(counts.size());
    std::int32_t first = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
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
    std::erase_if(m_tiles, [](const Tile& tile) { return tile.count == 0; });
    for (Tile& tile : m_tiles) {
        std::sort(tile.vertices.begin(), tile.vertices.end());
        tile.vertices.erase(std::unique(tile.vertices.begin(), tile.vertices.end()),
                            tile.vertices.end());
        Measure(vertices, tile);
    }
    return ordered;
}

void MeshTiles::Moved(const std::vector<glm::vec3>& vertices, std::size_t first, std::size_t end) {
    if (first >= end) {
        return;
    }
    for (Tile& tile : m_tiles) {
        const auto hit = std::lower_bound(tile.vertices.begin(), tile.vertices.end(),
                                          static_cast<std::int32_t>(first));
        if (hit != tile.vertices.end() && static_cast<std::size_t>(*hit) < end) {
            Measure(vertices, tile);
        }
    }
}

void MeshTiles::Visible(const Frustum& frustum, const glm::mat4& model,
                        std::vector<Run>& runs) const {
    runs.clear();
    for (const Tile& tile : m_tiles) {
        if (!frustum.Intersects(TransformBounds(tile.bounds, model))) {
            continue;
        }
        if (!runs.empty() && runs.back().first + runs.back().count == tile.first) {
            runs.back().count += tile.count;
        } else {
            runs.push_back({tile.first, tile.count});
        }
    }
}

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
