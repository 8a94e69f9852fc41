/*
 * Edits a line renderer's positions as a queue by resizing its count and rewriting positions; the
 * renderer itself holds all the state.
 */
#include "engine_extensions/polyline_vertices_extension.h"

#include "platform/render/scene/line_renderer.h"

#include <vector>

namespace Brimvale::Core::EngineExtensions {

void PolylineVerticesExtension::PushVertice(Engine::LineRenderer& lineRenderer,
                                            const glm::vec3& vertice) {
    // The count grows first so that the new last index exists: from 3 positions it becomes 4, and
    // index 3 is written.
    lineRenderer.SetPositionCount(lineRenderer.positionCount() + 1);
    lineRenderer.SetPosition(lineRenderer.positionCount() - 1, vertice);
}

void PolylineVerticesExtension::PopVertice(Engine::LineRenderer& lineRenderer) {
    const int count = lineRenderer.positionCount();
    if (count == 0) {
        return;
    }
    const std::vector<glm::vec3>& positions = lineRenderer.GetPositions();
    // The tail is copied before the count changes: A, B, C keeps B, C, then the count drops to 2
    // and both are written back.
    std::vector<glm::vec3> kept(positions.begin() + 1, positions.end());
    lineRenderer.SetPositionCount(count - 1);
    lineRenderer.SetPositions(std::move(kept));
}

void PolylineVerticesExtension::DeleteAllVertices(Engine::LineRenderer& lineRenderer) {
    lineRenderer.SetPositionCount(0);
}

} // namespace Brimvale::Core::EngineExtensions
