/*
 * Starts the run systems with just the renderer part on top of the engine fixture's runtime, and
 * gives derived tests static helpers that create ready-made objects. A test calls the helpers
 * while building its scene, then steps frames or reads the renderer through the reference held
 * here. Each helper returns the component it added last, so the test can adjust it further.
 */
#pragma once
// A windowless game with the renderer registered, and the few scene pieces render tests build:
// cubes, a camera, a sun.

#include "fixture/engine_fixture.h"
#include "platform/render/renderer.h"
#include "platform/render/scene/camera.h"
#include "platform/render/scene/light.h"
#include "platform/render/scene/mesh_renderer.h"
#include "platform/render/scene/primitives.h"
#include "platform/run/run_systems.h"

#include <glm/geometric.hpp>
#include <memory>

namespace Testing {

// A cube of the given edge, centred on its origin.
inline Engine::MeshPtr MakeCube(float edge = 1.0f) {
    auto mesh = Engine::Primitives::Box(glm::vec3(edge));
    mesh->name = "Cube";
    return mesh;
}

class RenderTest : public EngineTest {
protected:
    // Tests that need a graphics context pass their own; the default is null.
    explicit RenderTest(Engine::GlContext* context = nullptr)
        : systems(runtime, {.parts = Engine::RunSystems::kRenderer, .context = context}),
          renderer(systems.renderer()) {}

    static Engine::MeshRenderer& AddCube(const glm::vec3& position, const Engine::MeshPtr& mesh,
                                         const Engine::Color& color = Engine::Color::White(),
                                         const std::string& name = "Cube") {
        Engine::GameObject& object = Engine::GameObject::Create(name);
        object.transform().SetPosition(position);
        object.AddComponent<Engine::MeshFilter>().mesh = mesh;
        auto& renderer = object.AddComponent<Engine::MeshRenderer>();
        renderer.material.color = color;
        return renderer;
    }
    // At `position`, looking at `target`.
    static Engine::Camera& AddCamera(const glm::vec3& position, const glm::vec3& target,
                                     const std::string& tag = "MainCamera") {
        Engine::GameObject& object = Engine::GameObject::Create("Camera");
        object.SetTag(tag);
        object.transform().SetPosition(position);
        // Position and target must differ, or normalize divides by zero, and a view straight up or
        // down leaves the roll undefined against the up vector. Forward is +z: from (0, 0, -5)
        // towards the origin the rotation is identity.
        object.transform().SetRotation(
            glm::quatLookAtLH(glm::normalize(target - position), glm::vec3(0, 1, 0)));
        return object.AddComponent<Engine::Camera>();
    }
    // Only the rotation is set; the position and the light's own settings keep their defaults.
    static Engine::Light& AddSun(const glm::vec3& eulerDegrees) {
        Engine::GameObject& object = Engine::GameObject::Create("Sun");
        object.transform().SetEulerAngles(eulerDegrees);
        return object.AddComponent<Engine::Light>();
    }

    // Must stay declared before the reference below, which is bound from it during construction.
    Engine::RunSystems systems;
    Engine::Renderer& renderer;
};

} // namespace Testing
