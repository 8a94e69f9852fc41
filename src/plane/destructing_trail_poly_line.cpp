/*
 * Stores the trail as two parallel vectors, points and laying times, which grow and shrink
 * together so that one index serves both. Access by a caller's index passes CheckRun before the
 * vectors are touched. The crossing search reports an index from which the caller can copy the
 * loop out with GetPart.
 */
#include "plane/destructing_trail_poly_line.h"

#include "plane/two_dimensional_line.h"

#include <stdexcept>
#include <string>

namespace Brimvale::Core::GamePlay {

DestructingTrailPolyLine::DestructingTrailPolyLine(std::int32_t startSize) {
    // A negative size cast to size_t would become huge and make reserve throw, so it counts as 0.
    const auto room = static_cast<size_t>(startSize > 0 ? startSize : 0);
    m_timesPointsOfPointsCreating.reserve(room);
    m_points.reserve(room);
}

void DestructingTrailPolyLine::AddPoint(const glm::vec2& point, double time) {
    m_points.push_back(point);
    m_timesPointsOfPointsCreating.push_back(time);
}

std::int32_t DestructingTrailPolyLine::GetLength() const {
    return static_cast<std::int32_t>(m_points.size());
}

glm::vec2 DestructingTrailPolyLine::GetPoint(int index) const {
    CheckRun(index, 1);
    return m_points[static_cast<size_t>(index)];
}

double DestructingTrailPolyLine::GetTimeOfCreatingOfPoint(int index) const {
    CheckRun(index, 1);
    return m_timesPointsOfPointsCreating[static_cast<size_t>(index)];
}

void DestructingTrailPolyLine::RemovePoint(int indexOfPoint) {
    DeletePart(indexOfPoint, 1);
}

void DestructingTrailPolyLine::DeletePart(int indexOfStartPointOfDeleting,
                                          int countOfPointsToDelete) {
    CheckRun(indexOfStartPointOfDeleting, countOfPointsToDelete);
    const auto first = static_cast<std::ptrdiff_t>(indexOfStartPointOfDeleting);
    const auto last = first + countOfPointsToDelete;
    m_points.erase(m_points.begin() + first, m_points.begin() + last);
    m_timesPointsOfPointsCreating.erase(m_timesPointsOfPointsCreating.begin() + first,
                                        m_timesPointsOfPointsCreating.begin() + last);
}

std::vector<glm::vec2> DestructingTrailPolyLine::GetPart(int indexOfStartPointOfGetting,
                                                         int countOfPointsToGet) const {
    CheckRun(indexOfStartPointOfGetting, countOfPointsToGet);
    const auto first = m_points.begin() + indexOfStartPointOfGetting;
    return std::vector<glm::vec2>(first, first + countOfPointsToGet);
}

bool DestructingTrailPolyLine::FindIntersectionOfLastLine(
    glm::vec2& intersection, int& indexOfIntersectionLineSecondPoint) const {
    const int n = GetLength();
    if (n < 2) {
        throw std::out_of_range("The trail needs 2 points for its newest segment");
    }
    const TwoDimensionalLine newest(m_points[static_cast<size_t>(n - 2)],
                                    m_points[static_cast<size_t>(n - 1)]);
    // Segment i joins points i - 1 and i. The bound leaves out segment n - 2, which shares an end
    // point with the newest one and could pass for a crossing. With n = 5 the newest is 3-4, and
    // 0-1 and 1-2 are tested; with n = 2 or 3 none is.
    for (int i = 1; i <= n - 3; ++i) {
        const TwoDimensionalLine older(m_points[static_cast<size_t>(i - 1)],
                                       m_points[static_cast<size_t>(i)]);
        if (newest.IntersectsWithLine(older, intersection)) {
            indexOfIntersectionLineSecondPoint = i;
            return true;
        }
    }
    intersection = glm::vec2(0.0f, 0.0f);
    indexOfIntersectionLineSecondPoint = -1;
    return false;
}

void DestructingTrailPolyLine::CheckRun(int start, int count) const {
    // Subtracting count, already known not to be negative, avoids the overflow that start + count
    // could cause. With 5 points, start 3 and count 2 pass, while start 4 and count 2 throw. An
    // empty run at the very end is allowed.
    if (start < 0 || count < 0 || start > GetLength() - count) {
        throw std::out_of_range("Trail run " + std::to_string(start) + "+" + std::to_string(count) +
                                " outside " + std::to_string(GetLength()) + " points");
    }
}

} // namespace Brimvale::Core::GamePlay
