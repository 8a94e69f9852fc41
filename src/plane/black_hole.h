#pragma once
// The force field over one cut hole. Every physics step it pulls each rigid body that stands over
// a lowered part of the play plane towards its attractor, with an inverse-square law and an
// acceleration that ignores the body's mass, and shrinks that body by a fixed factor. Bodies on
// the intact plane inside its search sphere are left alone. It also lays the hole's outline on
// the ground, once, when the trail visualizer asks.
//
// Made by the trail when a loop closes (SetupVertices, then ConfiguratePhysics), never destroyed
// by code: it acts until its scene is unloaded.

#include "platform/core/behaviour.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

namespace Engine {
class GameObject;
class LineRenderer;
class Rigidbody;
} // namespace Engine

namespace Brimvale::Core::Configurations {
class BlackHolePhysicsInformation;
}

namespace Brimvale::Core::GamePlay {

class BlackHole : public Engine::Behaviour {
public:
    // A downward ray hit below this height means the body stands over a hole: the plane's
    // intact surface lies above it.
    static constexpr float kHoleFloorHeight = -0.5f;
    // How far below a body the plane is looked for, in metres.
    static constexpr float kRayLength = 200.0f;
    // m: within this distance of the attractor the pull stops growing and keeps the strength it
    // has here. The inverse-square law grows without bound at its centre; a body that falls
    // through the attractor in 0.02 s steps would otherwise be kicked out at any speed (up out
    // of the hole, or to infinity). A body exactly at the attractor has no direction to be pulled
    // in and gets no pull (it still shrinks).
    static constexpr float kPullCoreRadius = 2.0f;

    // Centre (mean x and z of the polygon) and sucking radius (farthest vertex in the plane).
    void SetupVertices(const std::vector<glm::vec2>& vertices);
    // Takes the asset's coefficient, search bias, mass and non-sucking radius, and raises the
    // attractor by the asset's height bias.
    void
    ConfiguratePhysics(const Configurations::BlackHolePhysicsInformation& blackHoleInformation);
    // Lays the hole's outline: a copy of the object that carries `instanceOfPolylineOfBlackHole`,
    // turned (90, 0, 0), scaled by `sizeMultiplier`, without its trail behaviours, drawing one
    // position per vertex at this black hole's height. The copy stays for the rest of the level;
    // it is returned.
    Engine::GameObject& RenderFraming(const std::vector<glm::vec2>& vertices,
                                      const Engine::LineRenderer& instanceOfPolylineOfBlackHole,
                                      float sizeMultiplier);

    void FixedUpdate() override;

    const glm::vec3& center() const { return m_center; }
    float suckingCoefficient() const { return m_suckingCoefficient; }
    float nonSuckingRadius() const { return m_nonSuckingRadius; }
    float suckingRadiusBias() const { return m_suckingRadiusBias; }
    float suckingRadius() const { return m_suckingRadius; }
    float mass() const { return m_mass; }
    // Radius of the sphere searched for bodies every step.
    float searchRadius() const { return m_suckingRadius + m_suckingRadiusBias; }

    // Counts the black hole in the "black_holes" figure of --stats.
    void Awake() override;

private:
    void CalculateCenter(const std::vector<glm::vec2>& points);
    void CalculateSuckingRadius(const std::vector<glm::vec2>& points);
    // One entry per collider in the search sphere whose own object carries a rigid body, so a
    // body with two such colliders is pulled twice.
    std::vector<Engine::Rigidbody*> FindBodiesToAffect() const;
    void SuckObjectsInSelf();

    glm::vec3 m_center{0.0f};
    float m_suckingCoefficient = 0.0f;
    float m_nonSuckingRadius = 0.0f;
    float m_suckingRadiusBias = 0.0f;
    float m_suckingRadius = 0.0f;
    float m_mass = 0.0f;
};

} // namespace Brimvale::Core::GamePlay
