/*
 * Pins down the rules of a flat line segment: when two of them cross, what is written as their
 * intersection, how slope and intercept come out, and what the point check looks at. The odd
 * results matter as much as the plain ones, since outputs can be infinite, NaN or outside both
 * segments. Callers therefore have to go by the returned bool.
 */
#include "plane/two_dimensional_line.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using Brimvale::Core::GamePlay::TwoDimensionalLine;
using glm::vec2;

// Touching does not count as crossing. Two consecutive runs of a path share an end point, so they
// do not cross there.
TEST(TwoDimensionalLineTest, CrossingTable) {
    struct Case {
        const char* why;
        TwoDimensionalLine a, b;
        bool crosses;
    } cases[] = {
        {"an X", {{0, 0}, {2, 2}}, {{0, 2}, {2, 0}}, true},
        {"meet at an end point", {{0, 0}, {1, 1}}, {{1, 1}, {2, 0}}, false},
        {"one ends on the other", {{0, 0}, {2, 0}}, {{1, -1}, {1, 0}}, false},
        // A run straight along z is crossed like any other.
        {"first is vertical", {{1, -1}, {1, 1}}, {{0, 0}, {2, 0}}, true},
        {"second is vertical", {{0, 0}, {2, 0}}, {{1, -1}, {1, 1}}, true},
        {"vertical beside the other", {{3, -1}, {3, 1}}, {{0, 0}, {2, 0}}, false},
        {"parallel", {{0, 0}, {2, 2}}, {{0, 1}, {2, 3}}, false},
        {"collinear overlapping", {{0, 0}, {2, 2}}, {{1, 1}, {3, 3}}, false},
        {"lines cross outside the segments", {{0, 0}, {1, 1}}, {{3, 0}, {4, -1}}, false},
        {"crossing inside one only", {{0, 0}, {4, 4}}, {{3, 0}, {3.5f, 1}}, false},
    };
    // Asks each pair both ways, as the answer must not depend on which segment is asked.
    for (const Case& c : cases) {
        vec2 intersection;
        EXPECT_EQ(c.a.IntersectsWithLine(c.b, intersection), c.crosses) << c.why;
        EXPECT_EQ(c.b.IntersectsWithLine(c.a, intersection), c.crosses) << c.why << " (swapped)";
    }
}

TEST(TwoDimensionalLineTest, IntersectionIsWrittenEvenWithoutACrossing) {
    vec2 intersection(-7, -7);
    EXPECT_TRUE(
        TwoDimensionalLine({0, 0}, {2, 2}).IntersectsWithLine({{0, 2}, {2, 0}}, intersection));
    // y = x meets y = 2 - x at (1, 1), which replaces the -7 put in beforehand.
    EXPECT_FLOAT_EQ(intersection.x, 1.0f);
    EXPECT_FLOAT_EQ(intersection.y, 1.0f);

    // Lines cross at (3, 3), beyond both segments.
    EXPECT_FALSE(
        TwoDimensionalLine({0, 0}, {1, 1}).IntersectsWithLine({{4, 2}, {5, 1}}, intersection));
    // y = x meets y = 6 - x at 3. The point is written although the call returned false.
    EXPECT_FLOAT_EQ(intersection.x, 3.0f);
    // Parallel lines: the crossing is infinite or NaN and stays in the output.
    EXPECT_FALSE(
        TwoDimensionalLine({0, 0}, {1, 1}).IntersectsWithLine({{0, 1}, {1, 2}}, intersection));
    // Both slopes are 1, so their difference, the divisor, is 0.
    EXPECT_FALSE(std::isfinite(intersection.x));
}

TEST(TwoDimensionalLineTest, TangentOfAVerticalSegmentIsInfinite) {
    float tangent = 0, intercept = 0;
    TwoDimensionalLine({1, 0}, {1, 5}).GetTangentAndIntersectionWithYAxis(tangent, intercept);
    // The slope is 5 / 0 here, and 0 / 0 for the single point below.
    EXPECT_TRUE(std::isinf(tangent));
    TwoDimensionalLine({1, 1}, {1, 1}).GetTangentAndIntersectionWithYAxis(tangent, intercept);
    EXPECT_TRUE(std::isnan(tangent));
    TwoDimensionalLine({0, 1}, {2, 5}).GetTangentAndIntersectionWithYAxis(tangent, intercept);
    // (5 - 1) / (2 - 0) = 2, and the line passes x = 0 at 1.
    EXPECT_FLOAT_EQ(tangent, 2.0f);
    EXPECT_FLOAT_EQ(intercept, 1.0f);
}

TEST(TwoDimensionalLineTest, PointOnLineLooksAtXOnlyAndStrictly) {
    // Given from right to left, so the order of the ends must not matter. x has to lie strictly
    // between 0 and 2, while y is ignored, as the point at height 100 shows. NaN fails because
    // comparisons with it are false.
    const TwoDimensionalLine line({2, 0}, {0, 0});
    EXPECT_TRUE(TwoDimensionalLine::IsPointOnLine({1, 100}, line));
    EXPECT_FALSE(TwoDimensionalLine::IsPointOnLine({0, 0}, line));
    EXPECT_FALSE(TwoDimensionalLine::IsPointOnLine({2, 0}, line));
    EXPECT_FALSE(TwoDimensionalLine::IsPointOnLine({NAN, 0}, line));
}

} // namespace
