#pragma once

#include <cstddef>

namespace Engine {

// Vertices [first, end) of a mesh.
struct VertexRange {
    std::size_t first = 0;
    std::size_t end = 0;
    bool empty() const { return first >= end; }
};

} // namespace Engine
