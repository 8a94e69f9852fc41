#include "plane/black_hole.h"

#include "engine_extensions/polyline_vertices_extension.h"
#include "plane/black_hole_physics_information.h"
#include "plane/destructing_trail.h"
#include "plane/trail_visualizer.h"
#include "platform/core/game_object.h"
#include "platform/core/layers.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/resources.h"
#include "platform/core/stats.h"
#include "platform/core/transform.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/scene/line_renderer.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace Brimvale::Core::GamePlay {

using EngineExtensions::PolylineVerticesExtension;

void BlackHole::Awake() {
    Engine::Stats::Add("black_holes", 1.0);
}

void BlackHole::SetupVertices(const std::vector<glm::vec2>& vertices) {
    if (vertices.empty()) {
        // The mean of no points is no number; a hole without outline pulls nowhere.
        Engine::Log::Error("BlackHole " + name() + ": no vertices, the hole stays where it is");
        return;
    }
    CalculateCenter(vertices);
    CalculateSuckingRadius(vertices);
}

void BlackHole::CalculateCenter(const std::vector<glm::vec2>& points) {
    for (const glm::vec2& point : points) {
        m_center += glm::vec3(point.x, 0.0f, point.y);
    }
    m_center /= static_cast<float>(points.size());
}

void BlackHole::CalculateSuckingRadius(const std::vector<glm::vec2>& points) {
    const glm::vec2 center(m_center.x, m_center.z);
    glm::vec2 farthest = center;
    for (const glm::vec2& point : points) {
        if (glm::distance(center, point) > glm::distance(center, farthest)) {
            farthest = point;
        }
    }
    m_suckingRadius = glm::distance(center, farthest);
}

void BlackHole::ConfiguratePhysics(
    const Configurations::BlackHolePhysicsInformation& blackHoleInformation) {
    m_suckingCoefficient = blackHoleInformation.SuckingCoefficient();
    m_suckingRadiusBias = blackHoleInformation.RadiusOfSuckingBias();
    m_mass = blackHoleInformation.Mass();
    // Carried over so an authored value does what its name says; the trail's settings give 0
    // (trail_settings.h), which affects a body at any height above the hole floor.
    m_nonSuckingRadius = blackHoleInformation.RadiusOfNonSucking();
    m_center.y += blackHoleInformation.HeightBias();
}

void BlackHole::FixedUpdate() {
    SuckObjectsInSelf();
}

std::vector<Engine::Rigidbody*> BlackHole::FindBodiesToAffect() const {
    std::vector<Engine::Rigidbody*> bodies;
    // Only colliders that can carry a body matter, so the ground is left out of the query.
    for (Engine::Collider* collider :
         Engine::Physics::OverlapSphere(m_center, searchRadius(), /*movingOnly=*/true)) {
        // Only a body on the collider's own object: a collider on a child does not qualify.
        if (Engine::Rigidbody* body = collider->attachedRigidbody()) {
            bodies.push_back(body);
        }
    }
    return bodies;
}

void BlackHole::SuckObjectsInSelf() {
    static const int planeMask = Engine::Layers::GetMask({"Plane"});
    for (Engine::Rigidbody* body : FindBodiesToAffect()) {
        const glm::vec3 position = body->position();
        const glm::vec3 toCenter = m_center - position;
        Engine::RaycastHit hit;
        if (!Engine::Physics::Raycast(position, {0.0f, -1.0f, 0.0f}, kRayLength, planeMask, hit)) {
            continue; // no plane below within reach
        }
        if (!(hit.point.y < kHoleFloorHeight)) {
            continue; // over the intact plane
        }
        if (!(glm::distance(hit.point, position) > m_nonSuckingRadius)) {
            continue;
        }
        Engine::Transform& shrinking = body->transform();
        shrinking.SetLocalScale(shrinking.localScale() * m_suckingCoefficient);

        const float distance = glm::length(toCenter);
        if (!(distance > 0.0f)) {
            continue; // at the attractor: arrived, no direction to pull in
        }
        const float reach = std::max(distance, kPullCoreRadius);
        const float strength = m_mass / (reach * reach);
        const glm::vec3 acceleration = toCenter / distance * strength;
        if (std::isfinite(acceleration.x) && std::isfinite(acceleration.y) &&
            std::isfinite(acceleration.z)) {
            body->AddForce(acceleration, Engine::ForceMode::Acceleration);
        }
    }
}

Engine::GameObject&
BlackHole::RenderFraming(const std::vector<glm::vec2>& vertices,
                         const Engine::LineRenderer& instanceOfPolylineOfBlackHole,
                         float sizeMultiplier) {
    Engine::GameObject& framing =
        Engine::Instantiate(instanceOfPolylineOfBlackHole.gameObject(), glm::vec3(0.0f),
                            glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    framing.transform().SetEulerAngles({90.0f, 0.0f, 0.0f});
    framing.transform().SetLocalScale(framing.transform().localScale() * sizeMultiplier);
    // The outline neither draws a trail nor cuts the plane.
    if (auto* visualizer = framing.GetComponent<DestructingTrailVisualizer>()) {
        Engine::Destroy(*visualizer);
    }
    if (auto* trail = framing.GetComponent<DestructingTrail>()) {
        Engine::Destroy(*trail);
    }
    auto* outline = framing.GetComponent<Engine::LineRenderer>();
    if (outline == nullptr) {
        Engine::Log::Error("BlackHole " + name() + ": the outline copy has no polyline renderer");
        return framing;
    }
    outline->SetPositionCount(0);
    const float height = transform().position().y;
    for (const glm::vec2& vertex : vertices) {
        PolylineVerticesExtension::PushVertice(*outline, {vertex.x, height, vertex.y});
    }
    return framing;
}

} // namespace Brimvale::Core::GamePlay
