#pragma once
// The triangles a LineRenderer is drawn with: two vertices per position, one on each side of the
// line, joined with mitred corners; a looping line repeats its first pair at the end so the
// closing segment gets its own colour and width. Built on the CPU every frame (the ribbon faces
// the camera), so it needs no GL and tests can read it.

#include "platform/core/color.h"

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

namespace Engine {

class LineRenderer;

struct RibbonVertex {
    glm::vec3 position{0.0f}; // world
    Color color;
    glm::vec2 uv{0.0f}; // u: share of the length from the first position, v: 0 left, 1 right
};

struct Ribbon {
    std::vector<RibbonVertex> vertices;
    std::vector<std::uint32_t> indices; // triangles, three per
    void Clear() {
        vertices.clear();
        indices.clear();
    }
};

// Appends the ribbon of `line` as seen from `cameraPosition` (world) to `out`; indices count
// from the vertices already there. A line of fewer than two positions adds nothing.
void BuildRibbon(const LineRenderer& line, const glm::vec3& cameraPosition, Ribbon& out);

} // namespace Engine
