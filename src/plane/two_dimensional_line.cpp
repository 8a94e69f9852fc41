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
    float tangentA = 0.0f, interceptA = 0.0f, tangentB = 0.0f, interceptB = 0.0f;
    GetTangentAndIntersectionWithYAxis(tangentA, interceptA);
    otherLine.GetTangentAndIntersectionWithYAxis(tangentB, interceptB);
    const float x = (interceptB - interceptA) / (tangentA - tangentB);
    const float y = interceptA + tangentA * x;
    intersection = glm::vec2(x, y);
    return IsPointOnLine(intersection, otherLine) && IsPointOnLine(intersection, *this);
}

bool TwoDimensionalLine::IsPointOnLine(const glm::vec2& point, const TwoDimensionalLine& line) {
    // Written as two comparisons so that a NaN anywhere gives false.
    const float low = std::min(line.FirstPoint.x, line.SecondPoint.x);
    const float high = std::max(line.FirstPoint.x, line.SecondPoint.x);
    return low < point.x && point.x < high;
}

} // namespace Brimvale::Core::GamePlay
