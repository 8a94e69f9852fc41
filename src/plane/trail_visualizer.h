#pragma once
// Draws the trail of the player's car with the polyline renderer of its own object, and leaves
// the outline of every hole on the ground. It sits on the trail's object and is driven by the
// trail's events only: a new point is appended, an expired one removed from the front, and a
// black hole gets its outline drawn (a copy of this object's renderer, see BlackHole) before the
// trail drawing is cleared.
//
// The renderer shows the trail's points from the second-oldest to the newest: the first point
// of a trail and the fresh point after a hole raise no new-point event.

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

namespace Engine {
class LineRenderer;
}

namespace Brimvale::Core::GamePlay {

class BlackHole;
class DestructingTrail;

class DestructingTrailVisualizer : public Engine::Behaviour {
public:
    DestructingTrailVisualizer() = default;
    // A copy captures its own object's renderer and trail when it is created.
    DestructingTrailVisualizer(const DestructingTrailVisualizer& other);
    std::unique_ptr<Engine::Component> Clone() const override;

    // The hole's outline, then an empty trail drawing.
    void HandleHoleCreating(BlackHole& blackHole,
                            const std::vector<glm::vec2>& zoneOfDestructionVertices,
                            Engine::LineRenderer& trailRenderer, float sizeOfLine);

    // Captures the renderer and the trail of its own object and subscribes to the trail; logs an
    // error and draws nothing when either is missing.
    void Awake() override;

private:
    void HandleNewPoint(glm::vec3 newPoint);
    void HandleLastPointDestruct();
    void HandleBlackHoleMake(BlackHole& blackHole, const std::vector<glm::vec2>& vertices);

    Engine::Ref<Engine::LineRenderer> m_trailRenderer;
    Engine::Ref<DestructingTrail> m_trail;
};

} // namespace Brimvale::Core::GamePlay
