#pragma once
// The trail the player's car leaves on the play plane: points oldest first, each with the time
// it was laid, and the test whether the newest segment crossed an older one (a closed loop).

#include <cstdint>
#include <glm/vec2.hpp>
#include <vector>

namespace Brimvale::Core::GamePlay {

class DestructingTrailPolyLine {
public:
    explicit DestructingTrailPolyLine(std::int32_t startSize);

    void AddPoint(const glm::vec2& point, double time);
    std::int32_t GetLength() const;
    // Indices and runs outside the lists throw std::out_of_range and change nothing.
    glm::vec2 GetPoint(int index) const;
    double GetTimeOfCreatingOfPoint(int index) const;
    void RemovePoint(int indexOfPoint);
    void DeletePart(int indexOfStartPointOfDeleting, int countOfPointsToDelete);
    // A copy of that run of points; later changes to the trail do not touch it.
    std::vector<glm::vec2> GetPart(int indexOfStartPointOfGetting, int countOfPointsToGet) const;

    // Tests the newest segment against the older ones, oldest first, skipping its neighbour.
    // On a crossing: true, the crossing point, and the index of the crossed segment's newer end.
    // Otherwise false, (0, 0) and -1. Needs at least 2 points.
    bool FindIntersectionOfLastLine(glm::vec2& intersection,
                                    int& indexOfIntersectionLineSecondPoint) const;

private:
    void CheckRun(int start, int count) const;

    std::vector<double> m_timesPointsOfPointsCreating; // seconds since the level was loaded
    std::vector<glm::vec2> m_points;
};

} // namespace Brimvale::Core::GamePlay
