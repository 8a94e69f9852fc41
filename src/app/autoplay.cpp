#include "app/autoplay.h"

#include "car/four_wheel_car.h"
#include "input/four_wheel_car_interactor.h"
#include "level/level_state_observer.h"
#include "plane/black_hole.h"
#include "plane/plane_of_car_travelling_destructor.h"
#include "platform/core/core.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <limits>
#include <vector>

namespace App {

namespace {

constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};

glm::vec2 Flat(const glm::vec3& v) {
    return {v.x, v.z};
}

// Degrees from the car's heading to the direction of `to`, positive to the right.
float BearingTo(const Engine::Transform& car, glm::vec2 to) {
    const glm::vec2 along = to - Flat(car.position());
    return Engine::Math::SignedAngle(car.forward() * glm::vec3(1, 0, 1), {along.x, 0.0f, along.y},
                                     kUp);
}

struct Hole {
    glm::vec2 centre;
    float radius;
};

std::vector<Hole> Holes() {
    std::vector<Hole> holes;
    for (auto* hole : Engine::FindObjectsOfType<Brimvale::Core::GamePlay::BlackHole>()) {
        holes.push_back({Flat(hole->center()), hole->suckingRadius()});
    }
    return holes;
}

// What the driver looks at around the car at `at`.
struct Surroundings {
    glm::vec2 middle{0.0f}; // of the plane
    float toEdge = 0.0f;    // m to the plane's nearest edge
    // The nearest police car still on the plane, and the nearest one ahead.
    float nearest = std::numeric_limits<float>::max();
    glm::vec2 cop{0.0f};
    float nearestAhead = std::numeric_limits<float>::max();
    glm::vec2 copAhead{0.0f};
    std::vector<Hole> holes;
    int threat = -1; // in holes: the rim nearest ahead within the margin, -1 for none
};

Surroundings LookAround(const Engine::Transform& car, glm::vec2 at, float holeMargin) {
    Surroundings view;
    // The plane's extent in x and z.
    glm::vec2 low(-1e9f), high(1e9f);
    if (auto plane = Brimvale::Core::GamePlay::PlaneOfCarTravellingDestructor::GetInstance()) {
        if (auto* collider = plane->planeMeshCollider()) {
            low = Flat(collider->bounds().min());
            high = Flat(collider->bounds().max());
        }
    }
    view.middle = (low + high) * 0.5f;
    view.toEdge = std::min({at.x - low.x, high.x - at.x, at.y - low.y, high.y - at.y});

    // The nearest police car still on the plane, and the nearest one ahead.
    for (Engine::GameObject* object : Engine::GameObject::FindGameObjectsWithTag("Cop")) {
        const glm::vec3 position = object->transform().position();
        if (position.y < -2.0f) {
            continue; // already falling
        }
        const float distance = glm::distance(Flat(position), at);
        if (distance < view.nearest) {
            view.nearest = distance;
            view.cop = Flat(position);
        }
        if (distance < view.nearestAhead && std::abs(BearingTo(car, Flat(position))) < 70.0f) {
            view.nearestAhead = distance;
            view.copAhead = Flat(position);
        }
    }
    view.holes = Holes();
    // The hole whose rim is nearest ahead of the car, within the margin.
    float threatGap = holeMargin;
    for (std::size_t i = 0; i < view.holes.size(); ++i) {
        const Hole& hole = view.holes[i];
        const float gap = glm::distance(hole.centre, at) - hole.radius;
        const float bearing = std::abs(BearingTo(car, hole.centre));
        if (gap < threatGap && bearing < 100.0f) {
            threatGap = gap;
            view.threat = static_cast<int>(i);
        }
    }
    return view;
}

} // namespace

Autoplay::Autoplay(Engine::TouchTracker& tracker) : Driver(tracker) {}

void Autoplay::Steer(float steer) {
    SteerByDrag(std::clamp(steer, -1.0f, 1.0f) * settings.fullLockDrag *
                static_cast<float>(Engine::Screen::width()));
}

void Autoplay::Drive(float deltaTime) {
    m_phaseSeconds += deltaTime;
    if (m_phase == Phase::Waiting) {
        m_phase = Phase::Cruise;
        m_phaseSeconds = 0.0f;
    }
    auto* interactor =
        Engine::FindObjectOfType<Brimvale::Core::UserInput::FourWheelCarInteractor>();
    if (interactor == nullptr || interactor->m_carToInteractWith.IsAbsent()) {
        LiftFinger();
        return;
    }
    const Engine::Transform& car = interactor->m_carToInteractWith->transform();
    const glm::vec2 at = Flat(car.position());
    const glm::vec3 forward = car.forward();
    const float turnedNow = Engine::Math::SignedAngle(m_lastForward * glm::vec3(1, 0, 1),
                                                      forward * glm::vec3(1, 0, 1), kUp);
    m_lastForward = forward;

    const Surroundings view = LookAround(car, at, settings.holeMargin);
    const glm::vec2 middle = view.middle;
    const float toEdge = view.toEdge;
    const float nearest = view.nearest;
    const glm::vec2 cop = view.cop;
    const float nearestAhead = view.nearestAhead;
    const glm::vec2 copAhead = view.copAhead;
    const std::vector<Hole>& holes = view.holes;
    const Hole* threat = view.threat >= 0 ? &holes[static_cast<std::size_t>(view.threat)] : nullptr;

    auto towards = [&](glm::vec2 point) {
        return std::clamp(BearingTo(car, point) / 30.0f, -1.0f, 1.0f);
    };
    auto awayFrom = [&](glm::vec2 point) { return BearingTo(car, point) >= 0.0f ? -1.0f : 1.0f; };

    float steer = 0.0f;
    switch (m_phase) {
    case Phase::Cruise: {
        if (toEdge < settings.edgeMargin) {
            steer = towards(middle);
        } else if (nearestAhead < settings.evadeDistance) {
            steer = awayFrom(copAhead);
        } else if (threat != nullptr) {
            steer = awayFrom(threat->centre);
        } else if (nearest < settings.lureDistance) {
            m_phase = Phase::Loop;
            m_phaseSeconds = 0.0f;
            m_turned = 0.0f;
            m_holesAtLoopStart = static_cast<int>(holes.size());
            m_loopDirection = BearingTo(car, cop) >= 0.0f ? 1.0f : -1.0f;
            ++m_loops;
            Engine::Stats::Set("autoplay_loops", m_loops);
            steer = m_loopDirection * settings.loopSteer;
        } else {
            // Toward the police, to bring one close, but not straight at it: aim beside it.
            const glm::vec2 aim = nearest < 1e8f ? cop : middle;
            steer = towards(aim) * 0.6f;
        }
        break;
    }
    case Phase::Loop: {
        m_turned += turnedNow * m_loopDirection;
        if (static_cast<int>(holes.size()) > m_holesAtLoopStart) {
            m_phase = Phase::Exit; // closed early: out at once
            m_phaseSeconds = 0.0f;
        } else if (m_turned < settings.loopTurn) {
            steer = m_loopDirection * settings.loopSteer;
        } else {
            // Straight on from here: the tangent crosses the way in outside the circle, at an
            // angle, so the car leaves the new hole's rim at once instead of running along it.
            steer = 0.0f;
            if (m_phaseSeconds > settings.closeSeconds + m_loopSeconds) {
                m_phase = Phase::Cruise; // the way in had expired: no loop this time
                m_phaseSeconds = 0.0f;
            }
        }
        if (m_turned < settings.loopTurn) {
            m_loopSeconds = m_phaseSeconds;
        }
        break;
    }
    case Phase::Exit: {
        // Out of the circle just closed: the car sits on the new hole's rim, turned inward.
        if (!holes.empty() && static_cast<int>(holes.size()) > m_holesAtLoopStart) {
            const glm::vec2 hole = holes.back().centre;
            steer = std::abs(BearingTo(car, hole)) < 110.0f ? awayFrom(hole) : 0.0f;
        } else {
            steer = threat != nullptr ? awayFrom(threat->centre) : 0.0f;
        }
        if (m_phaseSeconds >= settings.exitSeconds) {
            m_phase = Phase::Cruise;
            m_phaseSeconds = 0.0f;
        }
        break;
    }
    default:
        break;
    }
    Steer(steer);
}

} // namespace App
