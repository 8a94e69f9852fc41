#include "platform/render/frustum.h"

#include <cmath>
#include <glm/geometric.hpp>

namespace Engine {

// Gribb and Hartmann: the planes are sums and differences of the matrix rows.
Frustum::Frustum(const glm::mat4& m) {
    const glm::vec4 row0{m[0][0], m[1][0], m[2][0], m[3][0]};
    const glm::vec4 row1{m[0][1], m[1][1], m[2][1], m[3][1]};
    const glm::vec4 row2{m[0][2], m[1][2], m[2][2], m[3][2]};
    const glm::vec4 row3{m[0][3], m[1][3], m[2][3], m[3][3]};
    planes = {row3 + row0, row3 - row0, row3 + row1, row3 - row1, row3 + row2, row3 - row2};
    for (glm::vec4& plane : planes) {
        const float length = glm::length(glm::vec3(plane));
        if (length > 0.0f) {
            plane /= length;
        }
    }
}

bool Frustum::Intersects(const Bounds& box) const {
    for (const glm::vec4& plane : planes) {
        const glm::vec3 normal(plane);
        // The box corner furthest along the plane's normal.
        const float reach = glm::dot(glm::abs(normal), box.extents);
        if (glm::dot(normal, box.center) + plane.w + reach < 0.0f) {
            return false;
        }
    }
    return true;
}

bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Bounds TransformBounds(const Bounds& local, const glm::mat4& model) {
    // Arvo: the world box of a transformed box from the absolute rotation-scale part.
    const glm::vec3 center = glm::vec3(model * glm::vec4(local.center, 1.0f));
    glm::vec3 extents{0.0f};
    for (int axis = 0; axis < 3; ++axis) {
        extents += glm::abs(glm::vec3(model[axis])) * local.extents[axis];
    }
    return {center, extents};
}

} // namespace Engine
