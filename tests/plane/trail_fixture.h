#pragma once
// A headless level for the trail and its black holes: a real physics world, a flat grid plane on
// the layer "Plane" with a mesh collider and the CPU hole kernel, and a trail object that the
// test moves by hand, step by step, as the player's car would move it.

#include "fixture/engine_fixture.h"
#include "gpu/plane_destruction_kernel.h"
#include "level/level_state_observer.h"
#include "plane/black_hole.h"
#include "plane/destructing_trail.h"
#include "plane/plane_of_car_travelling_destructor.h"
#include "plane/trail_visualizer.h"
#include "platform/compute/compute_program.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/scene/line_renderer.h"
#include "platform/render/scene/mesh_renderer.h"
#include "platform/run/run_systems.h"

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

namespace Testing {

// `cellsX` x `cellsZ` squares of `spacing` metres at height 0, the first vertex at `first`
// (world x, z).
inline Engine::MeshPtr Grid(int cellsX, int cellsZ, float spacing, glm::vec2 first) {
    auto mesh = std::make_shared<Engine::Mesh>();
    std::vector<glm::vec3> vertices;
    for (int z = 0; z <= cellsZ; ++z) {
        for (int x = 0; x <= cellsX; ++x) {
            vertices.emplace_back(first.x + static_cast<float>(x) * spacing, 0.0f,
                                  first.y + static_cast<float>(z) * spacing);
        }
    }
    std::vector<std::int32_t> triangles;
    for (int z = 0; z < cellsZ; ++z) {
        for (int x = 0; x < cellsX; ++x) {
            const int a = z * (cellsX + 1) + x, b = a + 1, c = a + cellsX + 1, d = c + 1;
            triangles.insert(triangles.end(), {a, c, b, b, c, d});
        }
    }
    mesh->SetVertices(std::move(vertices));
    mesh->SetTriangles(std::move(triangles));
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    return mesh;
}

// `cells` x `cells` squares of `spacing` metres at height 0, centred on the world origin.
inline Engine::MeshPtr CentredGrid(int cells, float spacing) {
    const float half = static_cast<float>(cells) * spacing * 0.5f;
    return Grid(cells, cells, spacing, {-half, -half});
}

// Vertices of the plane below the intact surface.
inline int LoweredVertices(const Engine::Mesh& mesh) {
    int count = 0;
    for (const glm::vec3& vertex : mesh.vertices()) {
        count += vertex.y < 0.0f ? 1 : 0;
    }
    return count;
}

class TrailTest : public EngineTest {
protected:
    TrailTest() { Engine::Stats::Clear(); }

    // Call inside a scene build.
    Brimvale::Core::GamePlay::PlaneOfCarTravellingDestructor& AddPlane(int cells, float spacing,
                                                                       float holesDepth) {
        return AddPlane(CentredGrid(cells, spacing), holesDepth);
    }
    Brimvale::Core::GamePlay::PlaneOfCarTravellingDestructor& AddPlane(Engine::MeshPtr grid,
                                                                       float holesDepth) {
        auto& object = Engine::GameObject::Create("Plane");
        object.SetLayer(Engine::Layers::Plane);
        object.AddComponent<Engine::MeshFilter>().mesh = std::move(grid);
        object.AddComponent<Engine::MeshCollider>();
        auto& plane =
            object.AddComponent<Brimvale::Core::GamePlay::PlaneOfCarTravellingDestructor>();
        plane.m_destructionGpuKernel =
            Brimvale::Core::GamePlay::PlaneDestructionKernel::CreateProgram(
                Engine::ComputeBackend::Cpu);
        plane.m_holesDepth = holesDepth;
        return plane;
    }

    // Call inside a scene build: the renderer, the trail, the visualizer, as a scene lays them.
    Brimvale::Core::GamePlay::DestructingTrail&
    AddTrail(const glm::vec3& position, float approximationAmount, double lifeTime,
             const Brimvale::Core::Configurations::BlackHolePhysicsInformation& blackHole = {}) {
        auto& object = Engine::GameObject::Create("Trail");
        object.transform().SetPosition(position);
        object.AddComponent<Engine::LineRenderer>();
        auto& trail = object.AddComponent<Brimvale::Core::GamePlay::DestructingTrail>();
        trail.m_approximationAmount = approximationAmount;
        trail.m_lifeTime = lifeTime;
        trail.m_blackHoleToCreatePhysicsInformation = blackHole;
        object.AddComponent<Brimvale::Core::GamePlay::DestructingTrailVisualizer>();
        return trail;
    }

    // Frames of one physics step until the trail's delayed set-up ran.
    void WaitForSetUp(const Brimvale::Core::GamePlay::DestructingTrail& trail) {
        for (int i = 0; i < 100 && !trail.isStarted(); ++i) {
            Frames(1);
        }
        ASSERT_TRUE(trail.isStarted());
    }

    // Moves the trail's object, then runs one frame of one physics step.
    void StepAt(Brimvale::Core::GamePlay::DestructingTrail& trail, const glm::vec3& position) {
        trail.transform().SetPosition(position);
        Frames(1);
    }

    static Engine::LineRenderer& Renderer(const Brimvale::Core::GamePlay::DestructingTrail& trail) {
        return *trail.gameObject().GetComponent<Engine::LineRenderer>();
    }

    Engine::RunSystems systems{runtime, {.parts = Engine::RunSystems::kPhysics}};
    Engine::PhysicsWorld& world = systems.physics();
};

} // namespace Testing
