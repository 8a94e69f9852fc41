#pragma once
// One straight piece of the trail on the play plane (x is world x, y is world z).

#include <glm/vec2.hpp>

namespace Brimvale::Core::GamePlay {

struct TwoDimensionalLine {
    TwoDimensionalLine(const glm::vec2& firstPoint, const glm::vec2& secondPoint)
        : FirstPoint(firstPoint), SecondPoint(secondPoint) {}

    // Slope and y-axis intercept of the line through the segment. Vertical segments give an
    // infinite slope (NaN when both ends coincide), which flows on unguarded.
    void GetTangentAndIntersectionWithYAxis(float& tangent, float& intersectionWithYAxis) const;

    // True when the two segments cross strictly inside both: touching at an end, ending on the
    // other segment, parallel and collinear segments never cross. The crossing of the two
    // infinite lines (infinite or NaN for parallel ones) is written to `intersection` always.
    bool IntersectsWithLine(const TwoDimensionalLine& otherLine, glm::vec2& intersection) const;

    // The point's x lies strictly between the segment's end xs; y is not looked at.
    static bool IsPointOnLine(const glm::vec2& point, const TwoDimensionalLine& line);

    glm::vec2 FirstPoint;  // in the trail, the older point
    glm::vec2 SecondPoint; // in the trail, the newer point
};

} // namespace Brimvale::Core::GamePlay
