#pragma once
// Low-poly meshes built in code (the game's models are made of these): flat faces, one normal
// per face, wound clockwise seen from outside as the engine's meshes are, bounds calculated.
// Optional vertex colours are white, so a material colour or vertex colours set later show as
// they are.

#include "platform/core/mesh.h"

#include <glm/vec3.hpp>

namespace Engine::Primitives {

// A box of `size` metres centred on the origin.
MeshPtr Box(const glm::vec3& size);
// A box whose top slopes down towards +z: `size.y` high at the back (-z), `frontHeight` at the
// front; the bottom at y = 0 (bonnets, windscreens, ramps). Front heights outside 0..size.y are
// clamped.
MeshPtr Wedge(const glm::vec3& size, float frontHeight);
// A cylinder lying along x (a wheel on its axle), centred on the origin, `segments` sides
// (at least 3).
MeshPtr Cylinder(float radius, float width, int segments = 12);
// A flat square facing up (+y), `size` metres on a side, centred on the origin, uv 0..1.
MeshPtr Quad(float size);

} // namespace Engine::Primitives
