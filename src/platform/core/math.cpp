/*
 * Computes angles, Euler conversions and clamped steps on floats. Callers pass and receive
 * degrees; radians appear only around the trigonometric calls. The two Euler functions share one
 * rotation order, so a change to it in one must be made in the other.
 */
#include "platform/core/math.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_access.hpp>
#include <glm/mat3x3.hpp>

namespace Engine::Math {

float Angle(const glm::vec3& from, const glm::vec3& to) {
    const float denominator = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
    if (denominator < 1e-15f) {
        return 0.0f;
    }
    // Rounding can push the quotient just past 1, where acos would return NaN.
    const float cosine = std::clamp(glm::dot(from, to) / denominator, -1.0f, 1.0f);
    return std::acos(cosine) * Rad2Deg;
}

float SignedAngle(const glm::vec3& from, const glm::vec3& to, const glm::vec3& axis) {
    // From +x to +z about +y the cross product is (0, -1, 0), so the result is -90.
    return Angle(from, to) * Sign(glm::dot(axis, glm::cross(from, to)));
}

float Angle(const glm::vec2& from, const glm::vec2& to) {
    return Angle(glm::vec3(from, 0.0f), glm::vec3(to, 0.0f));
}

glm::quat EulerToQuat(const glm::vec3& degrees) {
    const glm::quat aboutX = glm::angleAxis(degrees.x * Deg2Rad, glm::vec3(1, 0, 0));
    const glm::quat aboutY = glm::angleAxis(degrees.y * Deg2Rad, glm::vec3(0, 1, 0));
    const glm::quat aboutZ = glm::angleAxis(degrees.z * Deg2Rad, glm::vec3(0, 0, 1));
    return aboutY * aboutX * aboutZ; // z first, then x, then y
}

namespace {
float Wrap360(float degrees) {
    float wrapped = std::fmod(degrees, 360.0f);
    if (wrapped < 0.0f) {
        wrapped += 360.0f;
    }
    // A tiny negative input such as -0.000001 plus 360 rounds to 360 itself, which must become 0
    // to stay below 360.
    return wrapped >= 360.0f ? 0.0f : wrapped;
}
} // namespace

glm::vec3 QuatToEuler(const glm::quat& rotation) {
    // R = Ry * Rx * Rz; element (row, column) of it.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
    auto at = [&](int row, int column) { return m[column][row]; };
    const float sinX = std::clamp(-at(1, 2), -1.0f, 1.0f);
    float x = std::asin(sinX);
    float y = 0.0f;
    float z = 0.0f;
    // Here cos x is a positive factor in both arguments of each atan2 and cancels out. Beyond
    // about 89.2 degrees it is too near zero to divide y from z.
    if (std::abs(sinX) < 0.9999f) {
        y = std::atan2(at(0, 2), at(2, 2));
        z = std::atan2(at(1, 0), at(1, 1));
    } else {
        // Looking straight up or down: z folds into y.
        y = std::atan2(-at(2, 0), at(0, 0));
    }
    return {Wrap360(x * Rad2Deg), Wrap360(y * Rad2Deg), Wrap360(z * Rad2Deg)};
}

float Clamp(float value, float min, float max) {
    // If min exceeds max, min wins.
    return std::max(min, std::min(max, value));
}
float Clamp01(float value) {
    return Clamp(value, 0.0f, 1.0f);
}
float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}

float MoveTowards(float current, float target, float maxDelta) {
    // Lands exactly on the target instead of stepping past it: from 0 to 5 by 2 gives 2, 4, 5.
    if (std::abs(target - current) <= maxDelta) {
        return target;
    }
    return current + Sign(target - current) * maxDelta;
}

float Sign(float value) {
    return value >= 0.0f ? 1.0f : -1.0f;
}

} // namespace Engine::Math
