#pragma once
// The box round a list of vertices, kept by blocks of vertices so that after a few of them moved
// (a cut) only their blocks are measured again. The blocks are folded in vertex order, and min
// and max keep the same side between equals (0 and -0), so the box is one pass's to the bit.
// Vertices that are not finite are left out, and counted.

#include "platform/core/vertex_range.h"

#include <cstddef>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

namespace Engine {

class BlockBounds {
public:
    static constexpr std::size_t kBlock = 1024;

    // Measures again the blocks holding `moved`, or every block when it is absent or the
    // vertex count is not the last one's.
    void Update(const std::vector<glm::vec3>& vertices, std::optional<VertexRange> moved);

    bool any() const { return m_any; } // a finite vertex
    bool allFinite() const { return m_allFinite; }
    const glm::vec3& low() const { return m_low; }
    const glm::vec3& high() const { return m_high; }

private:
    struct Block {
        glm::vec3 low{0.0f};
        glm::vec3 high{0.0f};
        bool any = false;
        std::uint32_t notFinite = 0;
    };
    std::vector<Block> m_blocks;
    std::size_t m_count = 0;
    glm::vec3 m_low{0.0f};
    glm::vec3 m_high{0.0f};
    bool m_any = false;
    bool m_allFinite = true;
};

} // namespace Engine
