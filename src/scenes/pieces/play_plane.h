#pragma once
// The play plane as a scene piece: the flat grid every car drives on, its look, its collision
// surface and the destructor that cuts holes into both. Every level scene and the Drive sandbox
// build it the same way.
//
// The plane's object sits at the world origin, unrotated and unscaled (the destructor works in
// mesh space = world space), on the layer "Plane" that the black holes ray-test.

#include "platform/compute/compute_buffer.h"
#include "platform/core/color.h"

#include <string>

namespace Engine {
class GameObject;
}

namespace Brimvale::Core::GamePlay {
class PlaneOfCarTravellingDestructor;
}

namespace Scenes {

struct PlaneSettings {
    // --- Extent ---
    // Cars spawn on x -350..-33, z 36..359. The plane covers that with about 40 m to spare on
    // every side: a car spawned at the edge heading out at its 20 m/s cruise has two seconds to
    // turn back, and the camera, about 20 m behind the car, still looks at ground there.
    // 400 m a side at 1 m spacing is 401 x 401 = 160,801 vertices: the kernel tests each one per
    // cut (a warm GPU cut of that many takes about 2.5 ms) and the collider refits only the part
    // a cut moved.
    float minX = -392.0f; // m, world x of the first column
    float minZ = -3.0f;   // m, world z of the first row
    int cellsX = 400;
    int cellsZ = 400;
    // m between vertices. Only vertices move, never edges, so this is how far a hole's rim can
    // stray from the trail: at 1 m the rim stays within 0.7 m (half a cell's diagonal), less than
    // half a car's width, so no car is left standing on an uncut sliver over a hole.
    float spacing = 1.0f;

    // --- Holes ---
    // m a vertex inside a cut drops. Deep enough that a pit reads as a hole and a car in it is
    // out of play, well past the -0.5 m below which the black hole's ray counts as a hole, and
    // far inside the collision tree's bounds (it spans the plane's width vertically too).
    float holesDepth = 20.0f;

    // --- Look ---
    Engine::Color groundColor{0.86f, 0.78f, 0.62f, 1.0f}; // warm light sand, as the art asks
    // A faint line every 4 m: a sense of speed and scale without turning the ground into paper.
    float gridSpacing = 4.0f;                            // m
    float gridLineWidth = 0.06f;                         // m
    Engine::Color gridColor{0.35f, 0.27f, 0.18f, 0.16f}; // darker sand, alpha = strength
    // Pit walls darken from just below the surface and are near black at the floor, so a hole
    // reads as a hole from the camera's 55 degree look down.
    float pitTintStart = -0.05f; // m: below any intact vertex, so the flat ground keeps its colour
    float pitTintDepth = 12.0f;  // m below that where the tint is full
    Engine::Color pitColor{0.05f, 0.04f, 0.035f, 1.0f};

    // --- Kernel ---
    // Auto takes the fastest backend: the GPU kernel behind a hardware GL context (a phone), the
    // CPU twin without a context (tests) or on a software rasteriser, where llvmpipe took 5 ms a
    // cut against the twin's 1 ms. Both give the same bits.
    Engine::ComputeBackend backend = Engine::ComputeBackend::Auto;

    std::string name = "Plane";
};

// Builds the plane: a mesh filter with the grid, a mesh renderer, a mesh collider and a
// PlaneOfCarTravellingDestructor with the hole kernel (compiled and warmed when the destructor
// is set up). Settings that cannot make a grid (fewer than 1 cell, a spacing not above 0) are an
// error in the log and give a plane of 1 x 1 cell.
Brimvale::Core::GamePlay::PlaneOfCarTravellingDestructor&
BuildPlayPlane(const PlaneSettings& settings = {});
// Starts building the collision tree of the plane these settings make, off the main thread, so a
// scene can start it before the rest of its set-up; BuildPlayPlane's collider then takes it.
void PreparePlayPlaneSurface(const PlaneSettings& settings);

} // namespace Scenes
