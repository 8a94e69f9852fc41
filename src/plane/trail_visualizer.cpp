/*
 * Keeps a line drawing in step with the trail on the same object. Awake finds both components and
 * subscribes the handlers; afterwards the trail's events drive everything, and each handler does
 * nothing once the renderer is gone. When a hole is made, its outline is drawn from the line
 * before the line is emptied for the next stretch.
 */
#include "plane/trail_visualizer.h"

#include "engine_extensions/polyline_vertices_extension.h"
#include "plane/black_hole.h"
#include "plane/destructing_trail.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/render/scene/line_renderer.h"

namespace Brimvale::Core::GamePlay {

using EngineExtensions::PolylineVerticesExtension;

// Only the base is copied. The two references stay absent until the copy's own Awake, so a clone
// does not draw into the original's line.
DestructingTrailVisualizer::DestructingTrailVisualizer(const DestructingTrailVisualizer& other)
    : Engine::Behaviour(other) {}

std::unique_ptr<Engine::Component> DestructingTrailVisualizer::Clone() const {
    return std::make_unique<DestructingTrailVisualizer>(*this);
}

void DestructingTrailVisualizer::Awake() {
    m_trailRenderer =
        Engine::Ref<Engine::LineRenderer>(gameObject().GetComponent<Engine::LineRenderer>());
    m_trail = Engine::Ref<DestructingTrail>(gameObject().GetComponent<DestructingTrail>());
    if (m_trailRenderer.IsAbsent() || m_trail.IsAbsent()) {
        Engine::Log::Error("DestructingTrailVisualizer " + name() +
                           ": needs a LineRenderer and a DestructingTrail on its object; the "
                           "trail is not drawn");
        // Leaving before the subscriptions means no handler runs without a trail, which
        // HandleBlackHoleMake relies on when it reads the trail's scale.
        return;
    }
    m_trail->OnNewPoint.Add(this, &DestructingTrailVisualizer::HandleNewPoint);
    m_trail->OnLastPointDestruct.Add(this, &DestructingTrailVisualizer::HandleLastPointDestruct);
    m_trail->OnBlackHoleMake.Add(this, &DestructingTrailVisualizer::HandleBlackHoleMake);
}

void DestructingTrailVisualizer::HandleNewPoint(glm::vec3 newPoint) {
    if (Engine::LineRenderer* renderer = m_trailRenderer.Get()) {
        PolylineVerticesExtension::PushVertice(*renderer, newPoint);
    }
}

void DestructingTrailVisualizer::HandleLastPointDestruct() {
    if (Engine::LineRenderer* renderer = m_trailRenderer.Get()) {
        PolylineVerticesExtension::PopVertice(*renderer);
    }
}

void DestructingTrailVisualizer::HandleBlackHoleMake(BlackHole& blackHole,
                                                     const std::vector<glm::vec2>& vertices) {
    if (Engine::LineRenderer* renderer = m_trailRenderer.Get()) {
        HandleHoleCreating(blackHole, vertices, *renderer, m_trail->transform().lossyScale().x);
    }
}

void DestructingTrailVisualizer::HandleHoleCreating(
    BlackHole& blackHole, const std::vector<glm::vec2>& zoneOfDestructionVertices,
    Engine::LineRenderer& trailRenderer, float sizeOfLine) {
    blackHole.RenderFraming(zoneOfDestructionVertices, trailRenderer, sizeOfLine);
    // Must follow RenderFraming, which takes its look from this same renderer; emptied first, the
    // line would have no points left to offer.
    trailRenderer.SetPositionCount(0);
}

} // namespace Brimvale::Core::GamePlay
