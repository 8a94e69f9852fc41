#pragma once
// Triangles that fill a simple polygon using its corners alone (ear clipping), for drawing a flat
// patch of a mesh with far fewer triangles. Every corner is kept, also those in a straight line
// with their neighbours, so edges shared with the patch's neighbours still meet end to end.

#include <cstdint>
#include <glm/vec2.hpp>
#include <vector>

namespace Engine {

// `outline`: the corners in order, winding the way `clockwise` says (x right, y up). Appends
// triangles, three corner numbers each, wound as the outline is, and returns true; returns false
// (appending nothing) for an outline it cannot fill: fewer than three corners, every corner on
// one line, or one that crosses itself.
bool TriangulateOutline(const std::vector<glm::vec2>& outline, bool clockwise,
                        std::vector<std::int32_t>& triangles);

} // namespace Engine
