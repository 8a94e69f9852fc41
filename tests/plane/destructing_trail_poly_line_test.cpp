/*
 * Checks the poly line on its own, with no scene or running clock: short hand-made trails are
 * searched for a self-crossing, taken apart and indexed past their ends. One helper lays the
 * points in list order, so the last two points form the segment whose crossing is sought. Each
 * test builds its own trails and shares no state with the others.
 */
#include "plane/destructing_trail_poly_line.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using Brimvale::Core::GamePlay::DestructingTrailPolyLine;
using glm::vec2;

// Point i is timed 0.5 * i, which is exact in binary, so times can be compared with EXPECT_EQ.
DestructingTrailPolyLine Trail(std::initializer_list<vec2> points) {
    DestructingTrailPolyLine trail(0);
    double time = 0.0;
    for (const vec2& point : points) {
        trail.AddPoint(point, time);
        time += 0.5;
    }
    return trail;
}

TEST(DestructingTrailPolyLineTest, ThreePointsNeverCrossAndFourTestOnlyTheFirstSegment) {
    vec2 intersection;
    // A value no search would give, so the -1 below proves that a miss overwrites it.
    int index = 99;
    // The newest segment folds back over its neighbour, which is never tested.
    EXPECT_FALSE(Trail({{0, 0}, {2, 0}, {1, -1}}).FindIntersectionOfLastLine(intersection, index));
    EXPECT_EQ(index, -1);
    EXPECT_EQ(intersection, vec2(0, 0));

    EXPECT_TRUE(
        Trail({{0, 0}, {2, 0}, {2, 1}, {1, -1}}).FindIntersectionOfLastLine(intersection, index));
    // The index names the crossed segment's newer end: the stroke from (2, 1) to (1, -1) meets y =
    // 0 halfway, at x = 1.5, between points 0 and 1.
    EXPECT_EQ(index, 1);
    EXPECT_FLOAT_EQ(intersection.x, 1.5f);
    EXPECT_NEAR(intersection.y, 0.0f, 1e-6f);
}

TEST(DestructingTrailPolyLineTest, OldestCrossedSegmentWins) {
    // A zig-zag whose segments ending at points 2 and 5 both lie across the newest segment.
    DestructingTrailPolyLine trail = Trail({{0, 5},
                                            {1, 5},
                                            {1.5f, -1},
                                            {2, 5},
                                            {3, 5},
                                            {3.5f, -1},
                                            {4, 5},
                                            {5, 5},
                                            {5, 0},
                                            {0.5f, 2}});
    vec2 intersection;
    int index = 0;
    ASSERT_TRUE(trail.FindIntersectionOfLastLine(intersection, index));
    // The segments ending at 3 and 6 are crossed too; a search from the newest end would answer 6.
    EXPECT_EQ(index, 2);
}

TEST(DestructingTrailPolyLineTest, PartsAndRemovalKeepPointsAndTimesTogether) {
    DestructingTrailPolyLine trail = Trail({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    std::vector<vec2> tail = trail.GetPart(1, trail.GetLength() - 1);
    EXPECT_EQ(tail, (std::vector<vec2>{{1, 0}, {2, 0}, {3, 0}}));
    trail.RemovePoint(0);
    EXPECT_EQ(trail.GetPoint(0), vec2(1, 0));
    // Point 1's time has moved down with it; a time list left unshifted would give 0.
    EXPECT_EQ(trail.GetTimeOfCreatingOfPoint(0), 0.5);
    // The second argument is a count, so the full length empties the trail.
    trail.DeletePart(0, trail.GetLength());
    EXPECT_EQ(trail.GetLength(), 0);
    EXPECT_EQ(tail.size(), 3u); // the copy is the caller's own
}

TEST(DestructingTrailPolyLineTest, OutOfRangeIsRefusedWithoutChange) {
    DestructingTrailPolyLine trail = Trail({{0, 0}, {1, 0}});
    EXPECT_THROW(trail.GetPoint(2), std::out_of_range);
    EXPECT_THROW(trail.GetTimeOfCreatingOfPoint(-1), std::out_of_range);
    EXPECT_THROW(trail.RemovePoint(2), std::out_of_range);
    // Only one point is left from index 1, so a count of 2 overruns.
    EXPECT_THROW(trail.DeletePart(1, 2), std::out_of_range);
    EXPECT_THROW((void)trail.GetPart(0, 3), std::out_of_range);
    EXPECT_EQ(trail.GetLength(), 2);
    vec2 intersection;
    int index = 0;
    // A single point has no newest segment, which is an error and not a plain miss.
    EXPECT_THROW(Trail({{0, 0}}).FindIntersectionOfLastLine(intersection, index),
                 std::out_of_range);
}

} // namespace
