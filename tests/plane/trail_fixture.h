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

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

namespace Testing {

// `cells` x `cells` squares of `spacing` metres at height 0, centred on the world origin.
inline Engine::MeshPtr CentredGrid(int cells, float spacing) {
    auto mesh = std::make_shared<Engine::Mesh>();
    const float half = static_cast<float>(cells) * spacing * 0.5f;
    std::vector<glm::vec3> vertices;
    for (int z = 0; z <= cells; ++z) {
        for (int x = 0; x <= cells; ++x) {
            vertices.emplace_back(static_cast<float>(x) * spacing - half, 0.0f,
                                  static_cast<float>(z) * spacing - half);
        }
    }
    std::vector<std::int32_t> triangles;
    for (int z = 0; z < cells; ++z) {
        for (int x = 0; x < cells; ++x) {
            const int a = z * (cells + 1) + x, b = a + 1, c = a + cells + 1, d = c + 1;
            triangles.insert(triangles.end(), {a, c, b, b, c, d});
        }
    }
    mesh->SetVertices(std::move(vertices));
    mesh->SetTriangles(std::move(triangles));
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    return mesh;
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
    TrailTest() {
        Brimvale::Core::GamePlay::LevelStateObserver::ResetForNewProcess();
        Engine::Stats::Clear();
    }

    // Call inside a scene build.
    Brimvale::Core::GamePlay::PlaneOfCarTravellingDestructor& AddPlane(int cells, float spacing,
                                                                       float holesDepth) {
        auto& object = Engine::GameObject::Create("Plane");
        object.SetLayer(Engine::Layers::Plane);
        object.AddComponent<Engine::MeshFilter>().mesh = CentredGrid(cells, spacing);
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

    Engine::PhysicsWorld world{runtime};
};

} // namespace Testing
