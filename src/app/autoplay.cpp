#include "app/autoplay.h"

#include "ai/police.h"
#include "car/four_wheel_car.h"
#include "input/four_wheel_car_interactor.h"
#include "plane/black_hole.h"
#include "plane/destructing_trail.h"
#include "plane/plane_of_car_travelling_destructor.h"
#include "plane/trail_turn_offset.h"
#include "platform/core/core.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <limits>
#include <vector>

namespace App {

namespace {

using Brimvale::Core::GamePlay::BlackHole;
using Brimvale::Core::GamePlay::DestructingTrail;

glm::vec2 Flat(const glm::vec3& v) {
    return {v.x, v.z};
}

glm::vec2 Unit(glm::vec2 v) {
    return glm::length(v) > 1e-4f ? glm::normalize(v) : glm::vec2(0.0f, 1.0f);
}

// Radians from `from` to `to`, positive to the right (+x is right of +z).
float TurnBetween(glm::vec2 from, glm::vec2 to) {
    return std::atan2(from.y * to.x - from.x * to.y, glm::dot(from, to));
}

float FlatSpeed(const Engine::GameObject& object) {
    const auto* body = object.GetComponent<Engine::Rigidbody>();
    return body != nullptr ? glm::length(Flat(body->velocity())) : 0.0f;
}

// Where the plane is cut away below: only asked near a black hole, so the plane's ray test runs
// only where a pit may be.
bool OverPit(glm::vec2 at, const std::vector<glm::vec3>& holes) {
    static const int planeMask = Engine::Layers::GetMask({"Plane"});
    bool near = false;
    for (const glm::vec3& hole : holes) {
        near = near || glm::distance(glm::vec2(hole.x, hole.y), at) < hole.z;
    }
    if (!near) {
        return false;
    }
    Engine::RaycastHit hit;
    constexpr float kHoleFloor = -0.5f; // below this the black hole pulls
    return !Engine::Physics::Raycast({at.x, 5.0f, at.y}, {0.0f, -1.0f, 0.0f}, 200.0f, planeMask,
                                     hit) ||
           hit.point.y < kHoleFloor;
}

} // namespace

Autoplay::Autoplay(Engine::TouchTracker& tracker) : Driver(tracker) {}

void Autoplay::OnNewAttempt() {
    m_planned = false;
    m_closedAt = -1.0f;
    m_holes = 0;
    m_heldSeconds = 0.0f;
}

void Autoplay::Steer(float steer) {
    SteerByDrag(std::clamp(steer, -1.0f, 1.0f) * settings.fullLockDrag *
                static_cast<float>(Engine::Screen::width()));
}

PlanWorld Autoplay::Look() const {
    PlanWorld world;
    auto* interactor =
        Engine::FindObjectOfType<Brimvale::Core::UserInput::FourWheelCarInteractor>();
    const Engine::GameObject& car = interactor->m_carToInteractWith->gameObject();
    world.now = static_cast<double>(Engine::Time::timeSinceLevelLoad());
    world.car = Flat(car.transform().position());
    world.heading = Unit(Flat(car.transform().forward()));
    world.speed = FlatSpeed(car);
    world.yawRate = m_yawRate;

    for (Engine::GameObject* object : Engine::GameObject::FindGameObjectsWithTag("Cop")) {
        const glm::vec3 position = object->transform().position();
        auto* police = object->GetComponent<Brimvale::Core::GamePlay::AI::Police>();
        if (position.y < -2.0f || police == nullptr) {
            continue; // already falling
        }
        world.recheck = police->m_intervalOfRecheckingPlayerPosition;
        world.aimAhead = police->m_forwardFollowMultiplayer;
        world.police.push_back(
            {Flat(position), Unit(Flat(object->transform().forward())), FlatSpeed(*object)});
    }

    // The player's trail: the one nearest its car (the cars not chosen keep theirs unused).
    const DestructingTrail* trail = nullptr;
    float trailGap = std::numeric_limits<float>::max();
    for (DestructingTrail* candidate : Engine::FindObjectsOfType<DestructingTrail>()) {
        const float gap = glm::distance(Flat(candidate->transform().position()), world.car);
        if (gap < trailGap) {
            trailGap = gap;
            trail = candidate;
        }
    }
    if (trail != nullptr && trail->isStarted()) {
        world.trailLife = trail->m_lifeTime;
        if (const auto* offset =
                trail->gameObject().GetComponent<Brimvale::Core::GamePlay::TrailTurnOffset>()) {
            world.trailOffsetPerTurn = offset->metresPerTurnRate;
            world.trailOffsetMax = offset->maxMetres;
        }
        const auto& line = trail->polyLine();
        for (int i = 0; i < line.GetLength(); ++i) {
            world.trail.push_back({line.GetPoint(i), line.GetTimeOfCreatingOfPoint(i)});
        }
    }

    if (auto plane = Brimvale::Core::GamePlay::PlaneOfCarTravellingDestructor::GetInstance()) {
        if (auto* collider = plane->planeMeshCollider()) {
            world.low = Flat(collider->bounds().min());
            world.high = Flat(collider->bounds().max());
        }
    }
    std::vector<glm::vec3> holes;
    for (BlackHole* hole : Engine::FindObjectsOfType<BlackHole>()) {
        // The cut reaches a grid cell past the polygon, whose farthest corner is suckingRadius out.
        holes.push_back({hole->center().x, hole->center().z, hole->suckingRadius() + 3.0f});
    }
    if (!holes.empty()) {
        world.overPit = [holes](glm::vec2 at) { return OverPit(at, holes); };
    }
    return world;
}

void Autoplay::Drive(float deltaTime) {
    auto* interactor =
        Engine::FindObjectOfType<Brimvale::Core::UserInput::FourWheelCarInteractor>();
    if (interactor == nullptr || interactor->m_carToInteractWith.IsAbsent()) {
        LiftFinger();
        return;
    }
    const Engine::GameObject& car = interactor->m_carToInteractWith->gameObject();
    const glm::vec2 heading = Unit(Flat(car.transform().forward()));
    if (deltaTime > 0.0f) {
        m_yawRate = TurnBetween(m_lastHeading, heading) / deltaTime;
    }
    m_lastHeading = heading;

    // A loop just closed: the plan's drag ends there, and the next look is now.
    const int holes = static_cast<int>(Engine::FindObjectsOfType<BlackHole>().size());
    const bool closed = holes > m_holes;
    if (closed) {
        ++m_loops;
        Engine::Stats::Set("autoplay_loops", m_loops);
        m_closedAt = m_planSeconds;
    }
    m_holes = holes;

    m_planSeconds += deltaTime;
    m_sinceReplan += deltaTime;
    if (!m_planned || closed || m_sinceReplan >= settings.replanSeconds) {
        // The plan under way, with its clock moved on, competes with the new ones; once its
        // loop closed, what is left of it is its way out.
        Plan under = m_plan;
        if (m_closedAt >= 0.0f) {
            const int side = m_plan.level > 0 ? -1 : 1;
            under = {0.0f, side * m_plan.exitLevel,
                     std::max(0.0f, m_plan.exitSeconds - (m_planSeconds - m_closedAt))};
        } else {
            const float waited = std::min(m_planSeconds, under.wait);
            under.wait -= waited;
            under.hold = std::max(0.0f, under.hold - (m_planSeconds - waited));
        }
        m_plan = ChoosePlan(Look(), handling, m_planned ? &under : nullptr, settings.horizon);
        m_planned = true;
        m_planSeconds = 0.0f;
        m_closedAt = -1.0f;
        m_sinceReplan = 0.0f;
    }

    const float steer = m_plan.SteerAt(handling, m_planSeconds, m_closedAt);
    // A drag held long enough tells how this car turns and how fast it goes doing it.
    if (steer != m_heldSteer) {
        m_heldSteer = steer;
        m_heldSeconds = 0.0f;
    }
    m_heldSeconds += deltaTime;
    if (m_heldSeconds >= settings.learnAfter) {
        int level = 0;
        for (int i = 1; i < Handling::kLevels; ++i) {
            level = std::abs(steer) == handling.steer[static_cast<std::size_t>(i)] ? i : level;
        }
        handling.Learn(level, std::abs(m_yawRate), FlatSpeed(car));
    }
    Steer(steer);
}

} // namespace App
