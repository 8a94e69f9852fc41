#pragma once
// A windowless game with the renderer registered, and the few scene pieces render tests build:
// cubes, a camera, a sun.

#include "fixture/engine_fixture.h"
#include "platform/render/renderer.h"
#include "platform/render/scene/camera.h"
#include "platform/render/scene/light.h"
#include "platform/render/scene/mesh_renderer.h"

#include <glm/geometric.hpp>
#include <memory>

namespace Testing {

// A cube of the given edge, centred on its origin, one flat normal per face, wound clockwise
// from the outside.
inline Engine::MeshPtr MakeCube(float edge = 1.0f) {
    auto mesh = std::make_shared<Engine::Mesh>();
    mesh->name = "Cube";
    std::vector<glm::vec3> vertices;
    std::vector<glm::vec3> normals;
    std::vector<std::int32_t> triangles;
    const float h = edge * 0.5f;
    const glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {1.0f, -1.0f}) {
            const glm::vec3 n = axes[axis] * sign;
            const glm::vec3 u = axes[(axis + 1) % 3] * h;
            const glm::vec3 v = axes[(axis + 2) % 3] * h;
            const glm::vec3 c = n * h;
            const auto base = static_cast<std::int32_t>(vertices.size());
            for (const glm::vec3& corner : {c - u - v, c - u + v, c + u + v, c + u - v}) {
                vertices.push_back(corner);
                normals.push_back(n);
            }
            // Keep the outside clockwise: (b - a) x (c - a) must point along the normal.
            const bool outward = glm::dot(glm::cross(vertices[base + 1] - vertices[base],
                                                     vertices[base + 2] - vertices[base]),
                                          n) > 0.0f;
            if (outward) {
                triangles.insert(triangles.end(),
                                 {base, base + 1, base + 2, base, base + 2, base + 3});
            } else {
                triangles.insert(triangles.end(),
                                 {base, base + 2, base + 1, base, base + 3, base + 2});
            }
        }
    }
    mesh->SetVertices(std::move(vertices));
    mesh->SetNormals(std::move(normals));
    mesh->SetTriangles(std::move(triangles));
    mesh->RecalculateBounds();
    return mesh;
}

class RenderTest : public EngineTest {
protected:
    explicit RenderTest(Engine::GlContext* context = nullptr) : renderer(context) {
        runtime.AddSystem(renderer);
    }
    void TearDown() override {
        runtime.Shutdown();
        runtime.RemoveSystem(renderer);
    }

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
        object.transform().SetRotation(
            glm::quatLookAtLH(glm::normalize(target - position), glm::vec3(0, 1, 0)));
        return object.AddComponent<Engine::Camera>();
    }
    static Engine::Light& AddSun(const glm::vec3& eulerDegrees) {
        Engine::GameObject& object = Engine::GameObject::Create("Sun");
        object.transform().SetEulerAngles(eulerDegrees);
        return object.AddComponent<Engine::Light>();
    }

    Engine::Renderer renderer;
};

} // namespace Testing
