/*
 * Stores a box as centre and half size, and derives the corners on demand. Growing by a point goes
 * through the corners and back, so results carry float rounding.
 */
#pragma once
// An axis-aligned box in world or local space.

#include <glm/common.hpp>
#include <glm/vec3.hpp>

namespace Engine {

struct Bounds {
    glm::vec3 center{0.0f};
    glm::vec3 extents{0.0f}; // half the size

    static Bounds FromMinMax(const glm::vec3& min, const glm::vec3& max) {
        // Corners 2 and 6 on one axis give centre 4 and extent 2.
        return {(min + max) * 0.5f, (max - min) * 0.5f};
    }
    glm::vec3 min() const { return center - extents; }
    glm::vec3 max() const { return center + extents; }
    glm::vec3 size() const { return extents * 2.0f; }

    // A default box is the point at the origin, so growing one from it keeps the origin inside;
    // start from the first point instead.
    void Encapsulate(const glm::vec3& point) {
        *this = FromMinMax(glm::min(min(), point), glm::max(max(), point));
    }
    // The amount is added to the full size: 2 moves each face out by 1.
    void Expand(const glm::vec3& amount) { extents += amount * 0.5f; }
    // Inclusive of the faces.
    bool Contains(const glm::vec3& point) const {
        const glm::vec3 low = min(), high = max();
        return point.x >= low.x && point.x <= high.x && point.y >= low.y && point.y <= high.y &&
               point.z >= low.z && point.z <= high.z;
    }
    bool Intersects(const Bounds& other) const {
        const glm::vec3 a0 = min(), a1 = max(), b0 = other.min(), b1 = other.max();
        // Boxes that only share a face count as intersecting.
        return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z &&
               a1.z >= b0.z;
    }
    bool operator==(const Bounds&) const = default;
};

} // namespace Engine
