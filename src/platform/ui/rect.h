#pragma once
// Plain 2D values of the UI: an axis-aligned rectangle and the affine map that carries a UI
// object's own rectangle to screen pixels (scale, rotation about z and translation only).

#include <glm/vec2.hpp>
#include <optional>

namespace Engine {

// x, y is the lower-left corner (y up) unless a field says otherwise.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    glm::vec2 min() const { return {x, y}; }
    glm::vec2 max() const { return {x + width, y + height}; }
    glm::vec2 size() const { return {width, height}; }
    glm::vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Edges count as inside, so a tap on the border line of two buttons reaches the upper one.
    bool Contains(glm::vec2 point) const {
        return point.x >= x && point.x <= x + width && point.y >= y && point.y <= y + height;
    }
    static Rect MinMax(glm::vec2 min, glm::vec2 max) {
        return {min.x, min.y, max.x - min.x, max.y - min.y};
    }
    bool operator==(const Rect&) const = default;
};

// p' = origin + axisX * p.x + axisY * p.y
struct Affine2 {
    glm::vec2 axisX{1.0f, 0.0f};
    glm::vec2 axisY{0.0f, 1.0f};
    glm::vec2 origin{0.0f, 0.0f};

    glm::vec2 Apply(glm::vec2 p) const { return origin + axisX * p.x + axisY * p.y; }
    // (a * b).Apply(p) == a.Apply(b.Apply(p))
    Affine2 operator*(const Affine2& b) const {
        return {axisX * b.axisX.x + axisY * b.axisX.y, axisX * b.axisY.x + axisY * b.axisY.y,
                Apply(b.origin)};
    }
    float Determinant() const { return axisX.x * axisY.y - axisY.x * axisX.y; }
    // Empty when the map squashes the plane (a zero scale): nothing can be hit through it.
    std::optional<Affine2> Inverse() const;

    static Affine2 Translation(glm::vec2 offset) { return {{1, 0}, {0, 1}, offset}; }
    static Affine2 Scaling(glm::vec2 scale) { return {{scale.x, 0}, {0, scale.y}, {0, 0}}; }
    static Affine2 Rotation(float radians);
};

} // namespace Engine
