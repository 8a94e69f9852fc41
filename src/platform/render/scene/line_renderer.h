#pragma once
// A polyline drawn through an ordered list of world positions (the trail, hole outlines).

#include "platform/core/color.h"
#include "platform/core/component.h"

#include <glm/vec3.hpp>
#include <vector>

namespace Engine {

class LineRenderer : public Cloneable<LineRenderer> {
public:
    int positionCount() const { return static_cast<int>(m_positions.size()); }
    // Growing adds positions at the origin; shrinking drops the newest.
    void SetPositionCount(int count);
    glm::vec3 GetPosition(int index) const;
    void SetPosition(int index, const glm::vec3& position); // out of range: error log, no change
    const std::vector<glm::vec3>& GetPositions() const { return m_positions; }
    void SetPositions(std::vector<glm::vec3> positions) { m_positions = std::move(positions); }

    float startWidth = 0.5f; // metres
    float endWidth = 0.5f;
    Color startColor = Color::White();
    Color endColor = Color::White();
    bool loop = false; // closes the line back to its first position

private:
    std::vector<glm::vec3> m_positions;
};

} // namespace Engine
