/*
 * Update measures the blocks touched by the moved range, then folds every block's stored box into
 * the overall one. The per-block boxes persist between calls, so the caller must report each
 * vertex that changed; an unreported move leaves a stale box behind.
 */
#include "platform/core/block_bounds.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>

namespace Engine {

void BlockBounds::Update(const std::vector<glm::vec3>& vertices, std::optional<VertexRange> moved) {
    // Rounds up, so 1025 vertices need two blocks and none need zero.
    const std::size_t blocks = (vertices.size() + kBlock - 1) / kBlock;
    if (!moved || m_count != vertices.size() || m_blocks.size() != blocks) {
        m_blocks.assign(blocks, Block{});
        m_count = vertices.size();
        moved = VertexRange{0, vertices.size()};
    }
    // The range's end is exclusive and is cut to the list. A range of 1000 to 1030 covers blocks 0
    // and 1, as 1029 / 1024 is 1. The check below also keeps end - 1 from wrapping when end is 0.
    const std::size_t end = std::min(moved->end, vertices.size());
    if (moved->first < end) {
        for (std::size_t block = moved->first / kBlock; block <= (end - 1) / kBlock; ++block) {
            Block& box = m_blocks[block];
            box = Block{};
            const std::size_t from = block * kBlock;
            const std::size_t last = std::min(vertices.size(), (block + 1) * kBlock);
            // One pass without a branch; a block with a vertex that is not finite (x - x is not
            // 0) is measured again, leaving it out.
            glm::vec3 low = vertices[from];
            glm::vec3 high = low;
            bool finite = true;
            for (std::size_t i = from; i < last; ++i) {
                const glm::vec3& v = vertices[i];
                low = glm::min(low, v);
                high = glm::max(high, v);
                finite &= (v.x - v.x == 0.0f) & (v.y - v.y == 0.0f) & (v.z - v.z == 0.0f);
            }
            if (finite) {
                box = Block{low, high, true, 0};
                continue;
            }
            for (std::size_t i = from; i < last; ++i) {
                const glm::vec3& v = vertices[i];
                if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
                    ++box.notFinite;
                    continue;
                }
                // The first finite vertex seeds the box; starting from the zero default would pull
                // the origin in.
                box.low = box.any ? glm::min(box.low, v) : v;
                box.high = box.any ? glm::max(box.high, v) : v;
                box.any = true;
            }
        }
    }
    m_any = false;
    m_allFinite = true;
    // With no finite vertex the box stays at zero and m_any stays false, so callers need any() to
    // tell that from a real point at the origin.
    m_low = m_high = glm::vec3(0.0f);
    for (const Block& box : m_blocks) {
        m_allFinite = m_allFinite && box.notFinite == 0;
        if (!box.any) {
            continue;
        }
        m_low = m_any ? glm::min(m_low, box.low) : box.low;
        m_high = m_any ? glm::max(m_high, box.high) : box.high;
        m_any = true;
    }
}

} // namespace Engine
