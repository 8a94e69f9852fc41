#pragma once
// The transparent things of one camera's view in their drawing order: transparent meshes with
// the lit program, lines and particles as one stream of camera-facing geometry, blended over
// what the opaque pass left. Internal to the renderer.

#include <cstddef>
#include <glm/mat4x4.hpp>
#include <vector>

namespace Engine {

class Camera;
struct DrawKit;
struct FrameItem;
struct SunSetup;

// A transparent thing in the order it is drawn.
struct Layered {
    FrameItem* item;
    float distance; // metres from the camera
};

// `firstInstance`: where the transparent meshes' instances start in the uploaded instances.
void DrawLayered(DrawKit& kit, const Camera& camera, const glm::mat4& viewProj, const SunSetup& sun,
                 const std::vector<Layered>& layered, std::size_t firstInstance);

} // namespace Engine
