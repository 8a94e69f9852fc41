#include "plane/two_dimensional_line.h"

#include <algorithm>

namespace Brimvale::Core::GamePlay {

void TwoDimensionalLine::GetTangentAndIntersectionWithYAxis(float& tangent,
                                                            float& intersectionWithYAxis) const {
    tangent = (SecondPoint.y - FirstPoint.y) / (SecondPoint.x - FirstPoint.x);
    intersectionWithYAxis = FirstPoint.y - tangent * FirstPoint.x;
}

bool TwoDimensionalLine::IntersectsWithLine(const TwoDimensionalLine& otherLine,
                                            glm::vec2& intersection) const {
    // Each segment as a start and a direction; the crossing lies at share `t` along this one
    // and `u` along the other. Measuring along both segments (not along x alone) lets a run
    // driven straight along z be crossed like any other.
    const glm::vec2 along = SecondPoint - FirstPoint;
    const glm::vec2 otherAlong = otherLine.SecondPoint - otherLine.FirstPoint;
    const glm::vec2 between = otherLine.FirstPoint - FirstPoint;
    auto cross = [](const glm::vec2& a, const glm::vec2& b) { return a.x * b.y - a.y * b.x; };
    const float denominator = cross(along, otherAlong); // 0 for parallel and collinear segments
    const float t = cross(between, otherAlong) / denominator;
    const float u = cross(between, along) / denominator;
    intersection = FirstPoint + along * t;
    // Strictly inside both: touching at an end, or ending on the other segment, is no crossing;
    // parallel segments give infinite or NaN shares and fail here too.
    return 0.0f < t && t < 1.0f && 0.0f < u && u < 1.0f;
}

bool TwoDimensionalLine::IsPointOnLine(const glm::vec2& point, const TwoDimensionalLine& line) {
    // Written as two comparisons so that a NaN anywhere gives false.
    const float low = std::min(line.FirstPoint.x, line.SecondPoint.x);
    const float high = std::max(line.FirstPoint.x, line.SecondPoint.x);
    return low < point.x && point.x < high;
}

} // namespace Brimvale::Core::GamePlay
