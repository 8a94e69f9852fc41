#pragma once
// A flat grid of squares facing up: the play plane's ground, and the ground of physics tests and
// benches.

#include "platform/core/mesh.h"

#include <glm/vec2.hpp>
#include <string>

namespace Engine {

// cellsX x cellsZ squares of `spacing` metres at height 0, from the corner (corner.x, corner.y) in
// x and z; vertices row by row along x, triangles clockwise seen from above, normals up, bounds
// calculated. Callers check the sizes: at least one cell each way and a positive spacing.
MeshPtr GridMesh(int cellsX, int cellsZ, float spacing, glm::vec2 corner, std::string name);

} // namespace Engine
