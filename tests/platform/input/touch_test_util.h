/*
 * Lets gtest compare and print lists of Touch records, and gives the tests short phase names and a
 * one-line record builder.
 */
#pragma once
// Readable comparisons of touch records for the input tests.

#include "platform/input/touch.h"

#include <ostream>
#include <vector>

namespace Engine {

// Being in Engine, the operator is found by argument-dependent lookup from inside std::vector's
// comparison. Positions must match exactly, without tolerance.
inline bool operator==(const Touch& a, const Touch& b) {
    return a.fingerId == b.fingerId && a.position == b.position && a.phase == b.phase;
}

// Found the same way by gtest when it prints a failed comparison.
inline std::ostream& operator<<(std::ostream& out, const Touch& touch) {
    return out << "{finger " << touch.fingerId << " " << PhaseName(touch.phase) << " at ("
               << touch.position.x << ", " << touch.position.y << ")}";
}

} // namespace Engine

namespace TouchTest {

constexpr Engine::TouchPhase Began = Engine::TouchPhase::Began;
constexpr Engine::TouchPhase Moved = Engine::TouchPhase::Moved;
constexpr Engine::TouchPhase Stationary = Engine::TouchPhase::Stationary;
constexpr Engine::TouchPhase Ended = Engine::TouchPhase::Ended;
constexpr Engine::TouchPhase Canceled = Engine::TouchPhase::Canceled;

inline Engine::Touch T(int finger, float x, float y, Engine::TouchPhase phase) {
    return {finger, {x, y}, phase};
}

} // namespace TouchTest
