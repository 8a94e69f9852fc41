/*
 * Inverts affine maps through the determinant of their two axes, and builds rotations that turn
 * counter-clockwise with y up.
 */
#include "platform/ui/rect.h"

#include <cmath>

namespace Engine {

std::optional<Affine2> Affine2::Inverse() const {
    const float det = Determinant();
    if (!std::isfinite(det) || std::fabs(det) < 1e-12f) {
        return std::nullopt;
    }
    const float inv = 1.0f / det;
    Affine2 result;
    result.axisX = glm::vec2(axisY.y, -axisX.y) * inv;
    result.axisY = glm::vec2(-axisY.x, axisX.x) * inv;
    // Chosen so that the inverse carries the old origin back to (0, 0).
    result.origin = -(result.axisX * origin.x + result.axisY * origin.y);
    return result;
}

Affine2 Affine2::Rotation(float radians) {
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    return {{c, s}, {-s, c}, {0.0f, 0.0f}};
}

} // namespace Engine
