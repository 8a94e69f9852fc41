#include "scenes/pieces/play_plane.h"

#include "gpu/plane_destruction_kernel.h"
#include "plane/plane_of_car_travelling_destructor.h"
#include "platform/core/game_object.h"
#include "platform/core/grid_mesh.h"
#include "platform/core/kept_per_run.h"
#include "platform/core/layers.h"
#include "platform/core/log.h"
#include "platform/core/mesh.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/render/scene/mesh_renderer.h"
#include "scenes/pieces/pit_rim_look.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Scenes {

namespace {

using Brimvale::Core::GamePlay::PlaneDestructionKernel;
using Brimvale::Core::GamePlay::PlaneOfCarTravellingDestructor;

// 2048 x 2048 cells is 4.2 million vertices, far past any plane a phone can cut in a step; a
// larger request is a typo, not a level.
constexpr int kMaxCellsPerSide = 2048;

int CheckedCells(int cells, const char* axis) {
    if (cells >= 1 && cells <= kMaxCellsPerSide) {
        return cells;
    }
    Engine::Log::Error(std::string("The play plane needs 1 to ") +
                       std::to_string(kMaxCellsPerSide) + " cells along " + axis + ", not " +
                       std::to_string(cells) + "; it gets 1");
    return 1;
}

// What the untouched grid is made from.
struct GridKey {
    int cellsX, cellsZ;
    float spacing, minX, minZ;
    std::string name;
    bool operator==(const GridKey&) const = default;
};

// The untouched grid of the last plane built, for the next build of the same plane (each attempt
// at a level builds it again): the destructor cuts its own copy of it, never this one.
Engine::KeptPerRun<GridKey, Engine::MeshPtr> keptGrid;

Engine::MeshPtr GridMesh(const PlaneSettings& settings) {
    const int cellsX = CheckedCells(settings.cellsX, "x");
    const int cellsZ = CheckedCells(settings.cellsZ, "z");
    float spacing = settings.spacing;
    if (!(spacing > 0.0f) || !std::isfinite(spacing)) {
        Engine::Log::Error("The play plane's vertex spacing must be above 0 m, not " +
                           std::to_string(spacing) + "; it gets 1 m");
        spacing = 1.0f;
    }
    const float minX = std::isfinite(settings.minX) ? settings.minX : 0.0f;
    const float minZ = std::isfinite(settings.minZ) ? settings.minZ : 0.0f;

    return keptGrid.Get({cellsX, cellsZ, spacing, minX, minZ, settings.name}, [&] {
        return Engine::GridMesh(cellsX, cellsZ, spacing, {minX, minZ}, settings.name);
    });
}

} // namespace

void PreparePlayPlaneSurface(const PlaneSettings& settings) {
    Engine::Physics::PrepareSurface(*GridMesh(settings));
}

PlaneOfCarTravellingDestructor& BuildPlayPlane(const PlaneSettings& settings) {
    Engine::GameObject& plane = Engine::GameObject::Create(settings.name);
    plane.SetLayer(Engine::Layers::Plane);
    plane.AddComponent<Engine::MeshFilter>().mesh = GridMesh(settings);

    auto& look = plane.AddComponent<Engine::MeshRenderer>();
    look.material.color = settings.groundColor;
    // Faceted: the pit walls come out crisp against the flat ground.
    look.material.flatShading = true;
    look.material.grid.enabled = true;
    look.material.grid.spacing = settings.gridSpacing;
    look.material.grid.lineWidth = settings.gridLineWidth;
    look.material.grid.color = settings.gridColor;
    look.material.depthTint.enabled = true;
    look.material.depthTint.surfaceY = settings.pitTintStart;
    look.material.depthTint.depth = settings.pitTintDepth;
    look.material.depthTint.color = settings.pitColor;
    // A flat ground casts onto nothing, and its 320,000 triangles would fill the shadow pass.
    look.castShadows = false;

    // The destructor hands its own copy of the mesh to the collider when it is set up, so the
    // collision tree is built once, from the mesh the cuts change. That copy holds the grid's
    // content: its tree is built meanwhile, beside the rest of the scene's set-up, instead of in
    // the first step (unless the scene started it earlier).
    plane.AddComponent<Engine::MeshCollider>();
    Engine::Physics::PrepareSurface(*plane.GetComponent<Engine::MeshFilter>()->mesh);

    auto& destructor = plane.AddComponent<PlaneOfCarTravellingDestructor>();
    const Engine::ComputeBackend backend = settings.backend == Engine::ComputeBackend::Auto
                                               ? Engine::FastestBackend()
                                               : settings.backend;
    destructor.m_destructionGpuKernel = PlaneDestructionKernel::CreateProgram(backend);
    destructor.m_holesDepth = settings.holesDepth; // validation with the scene raises it to >= 0
    // After the destructor: it draws its own copy of the cut mesh, rims on the holes' outlines.
    plane.AddComponent<PitRimLook>();
    return destructor;
}

} // namespace Scenes
