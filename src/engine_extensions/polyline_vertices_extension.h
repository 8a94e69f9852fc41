#pragma once
// Treats a polyline renderer's positions as a queue: push at the end, pop at the front.

#include <glm/vec3.hpp>

namespace Engine {
class LineRenderer;
}

namespace Brimvale::Core::EngineExtensions {

class PolylineVerticesExtension {
public:
    PolylineVerticesExtension() = delete;

    static void PushVertice(Engine::LineRenderer& lineRenderer, const glm::vec3& vertice);
    // Removes the oldest position; nothing on an empty renderer.
    static void PopVertice(Engine::LineRenderer& lineRenderer);
    static void DeleteAllVertices(Engine::LineRenderer& lineRenderer);
};

} // namespace Brimvale::Core::EngineExtensions
