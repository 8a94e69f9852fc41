#pragma once
// A polyline drawn through an ordered list of world positions (the trail, hole outlines), as a
// ribbon of its width: unlit, blended by its colours' alpha, width and colour running linearly
// from the first position to the last by length along the line.

#include "platform/core/color.h"
#include "platform/render/scene/drawable.h"

#include <glm/vec3.hpp>
#include <vector>

namespace Engine {

class LineRenderer : public Cloneable<LineRenderer, Drawable> {
public:
    // Which way the ribbon's flat side faces.
    enum class Alignment {
        View,       // towards the camera, at every position
        TransformZ, // along the object's forward axis: an object turned (90, 0, 0) lays the
                    // ribbon flat on the ground
    };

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
    // Drawn as a glow: a core brightened towards white down the middle and an edge that fades
    // out, instead of an even band with crisp sides.
    bool glow = false;
    Alignment alignment = Alignment::View;
    // Positions are world positions; false takes them in the object's local space.
    bool useWorldSpace = true;

private:
    std::vector<glm::vec3> m_positions;
};

} // namespace Engine
