/*
 * Guards access to the line's positions by index: the count is set first, and an index outside it
 * is logged instead of touching the vector.
 */
#include "platform/render/scene/line_renderer.h"

#include "platform/core/log.h"

#include <algorithm>
#include <string>

namespace Engine {

void LineRenderer::SetPositionCount(int count) {
    // Clamped before the cast, since a negative count would turn into a huge unsigned size.
    m_positions.resize(static_cast<size_t>(std::max(0, count)), glm::vec3(0.0f));
}

glm::vec3 LineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= positionCount()) {
        Log::Error("Line position index " + std::to_string(index) + " is out of range");
        return glm::vec3(0.0f);
    }
    return m_positions[static_cast<size_t>(index)];
}

void LineRenderer::SetPosition(int index, const glm::vec3& position) {
    if (index < 0 || index >= positionCount()) {
        Log::Error("Line position index " + std::to_string(index) + " is out of range");
        return;
    }
    m_positions[static_cast<size_t>(index)] = position;
}

} // namespace Engine
