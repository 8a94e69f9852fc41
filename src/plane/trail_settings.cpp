/*
 * Assembles a car's trail object from the tuned values: a child of the car, then its ribbon, the
 * trail itself, the visualizer that joins the two and, if asked for, the sideways shift in turns.
 */
#include "plane/trail_settings.h"

#include "plane/destructing_trail.h"
#include "plane/trail_turn_offset.h"
#include "plane/trail_visualizer.h"
#include "platform/core/game_object.h"
#include "platform/core/transform.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/scene/line_renderer.h"

namespace Brimvale::Core::GamePlay {

Engine::GameObject& BuildDestructingTrail(Engine::Transform& car, const TrailSettings& settings) {
    Engine::GameObject& object = Engine::GameObject::Create("DestructingTrail");
    object.transform().SetParent(&car, false);
    object.transform().SetLocalPosition(settings.offsetUnderCar);
    object.transform().SetLocalEulerAngles({90.0f, 0.0f, 0.0f});

    auto& ribbon = object.AddComponent<Engine::LineRenderer>();
    ribbon.startWidth = settings.ribbonWidth;
    ribbon.endWidth = settings.ribbonWidth;
    ribbon.startColor = settings.oldColor;
    ribbon.endColor = settings.newColor;
    ribbon.glow = true;
    ribbon.alignment = Engine::LineRenderer::Alignment::TransformZ;
    // Laid points stay where they are on the ground while the object rides along with the car.
    ribbon.useWorldSpace = true;
    // An open line: the outline's first vertex and its crossing point both lie on the crossed
    // segment, so the line already runs along the hole's closing edge.
    ribbon.loop = false;

    auto& trail = object.AddComponent<DestructingTrail>();
    trail.m_approximationAmount = settings.approximationAmount;
    trail.m_lifeTime = settings.lifeTime;
    trail.m_blackHoleToCreatePhysicsInformation =
        Configurations::BlackHolePhysicsInformation(settings.blackHole);
    // Called here because the fields were filled in after the component was added.
    trail.OnValidate();

    object.AddComponent<DestructingTrailVisualizer>();
    if (settings.insideMaxMetres > 0.0f) {
        auto& offset = object.AddComponent<TrailTurnOffset>();
        offset.car = car.gameObject().GetComponent<Engine::Rigidbody>();
        // TrailTurnOffset rewrites the local position in each physics step, so it needs the same
        // base offset as above.
        offset.offsetUnderCar = settings.offsetUnderCar;
        // With 3 m per rad/s and a 2 m limit, 0.5 rad/s shifts the trail 1.5 m, and 1 rad/s is
        // held at 2 m.
        offset.metresPerTurnRate = settings.insideMetresPerTurnRate;
        offset.maxMetres = settings.insideMaxMetres;
    }
    return object;
}

} // namespace Brimvale::Core::GamePlay
