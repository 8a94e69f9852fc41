#include "app/novice_driver.h"

#include "car/four_wheel_car.h"
#include "hud/police_indicators.h"
#include "input/four_wheel_car_interactor.h"
#include "plane/black_hole.h"
#include "plane/plane_of_car_travelling_destructor.h"
#include "platform/core/core.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/render/scene/camera.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <limits>

namespace App {

namespace {

glm::vec2 Flat(const glm::vec3& v) {
    return {v.x, v.z};
}

// Degrees from `heading` to `direction`, positive to the right (+x is right of +z).
float Bearing(glm::vec2 heading, glm::vec2 direction) {
    const float cross = heading.y * direction.x - heading.x * direction.y;
    const float dot = glm::dot(heading, direction);
    return glm::degrees(std::atan2(cross, dot));
}

Engine::Camera* LevelCamera() {
    if (Engine::Camera* camera = Engine::Camera::main()) {
        return camera;
    }
    const auto cameras = Engine::Camera::allCameras();
    return cameras.empty() ? nullptr : cameras.front();
}

bool InView(const Engine::Camera& camera, glm::vec2 ground) {
    const glm::vec3 p = camera.WorldToViewportPoint({ground.x, 0.0f, ground.y});
    return p.z > 0.0f && p.x >= 0.0f && p.x <= 1.0f && p.y >= 0.0f && p.y <= 1.0f;
}

// Distance along `heading` from `at` to the box's edge, and the inward normal of the side hit.
float ToEdge(glm::vec2 at, glm::vec2 heading, glm::vec2 low, glm::vec2 high, glm::vec2& inward) {
    float best = std::numeric_limits<float>::max();
    for (int axis = 0; axis < 2; ++axis) {
        if (std::abs(heading[axis]) < 1e-4f) {
            continue;
        }
        const float side = heading[axis] > 0.0f ? high[axis] : low[axis];
        const float distance = (side - at[axis]) / heading[axis];
        if (distance >= 0.0f && distance < best) {
            best = distance;
            inward = {0.0f, 0.0f};
            inward[axis] = heading[axis] > 0.0f ? -1.0f : 1.0f;
        }
    }
    return best;
}

} // namespace

NoviceDriver::NoviceDriver(Engine::TouchTracker& tracker, std::uint32_t seed)
    : Driver(tracker), m_seed(seed), m_random(seed) {
    timing.startDelay = 1.5f;   // reads the card and the hint first
    timing.restartDelay = 2.5f; // looks at what happened
}

void NoviceDriver::OnNewAttempt() {
    // Each attempt misses in its own way, the same way in every run of the seed.
    m_random.seed(m_seed * 7919u + static_cast<std::uint32_t>(attempt()));
    m_views.clear();
    m_phase = Phase::Cruise;
    m_phaseLeft = 0.0f;
    m_drag = 0.0f;
}

float NoviceDriver::Miss() {
    return std::uniform_real_distribution<float>(1.0f - settings.miss,
                                                 1.0f + settings.miss)(m_random);
}

NoviceDriver::View NoviceDriver::Look() const {
    View view;
    view.time = Engine::Time::time();
    auto* interactor =
        Engine::FindObjectOfType<Brimvale::Core::UserInput::FourWheelCarInteractor>();
    Engine::Camera* camera = LevelCamera();
    if (interactor == nullptr || interactor->m_carToInteractWith.IsAbsent() || camera == nullptr) {
        return view;
    }
    const Engine::Transform& car = interactor->m_carToInteractWith->transform();
    view.car = Flat(car.position());
    const glm::vec2 heading = Flat(car.forward());
    view.heading = glm::length(heading) > 1e-4f ? glm::normalize(heading) : glm::vec2(0, 1);

    for (Engine::GameObject* object : Engine::GameObject::FindGameObjectsWithTag("Cop")) {
        const glm::vec3 position = object->transform().position();
        if (position.y > -2.0f && InView(*camera, Flat(position))) {
            view.police.push_back(Flat(position));
        }
    }
    // An arrow tells the way on the screen and, by its colour, roughly how far.
    if (auto* indicators = Engine::FindObjectOfType<Hud::PoliceIndicators>()) {
        glm::vec2 up = Flat(camera->transform().forward());
        up = glm::length(up) > 1e-4f ? glm::normalize(up) : glm::vec2(0, 1);
        const glm::vec2 right(up.y, -up.x);
        for (const auto& arrow : indicators->arrows()) {
            const float guess = settings.indicatorDistance[std::clamp(arrow.nearness, 0, 2)];
            view.police.push_back(view.car +
                                  (right * arrow.direction.x + up * arrow.direction.y) * guess);
        }
    }
    for (auto* hole : Engine::FindObjectsOfType<Brimvale::Core::GamePlay::BlackHole>()) {
        const glm::vec2 centre = Flat(hole->center());
        if (InView(*camera, centre)) {
            view.pits.push_back({centre.x, centre.y, hole->suckingRadius()});
        }
    }
    if (auto plane = Brimvale::Core::GamePlay::PlaneOfCarTravellingDestructor::GetInstance()) {
        if (auto* collider = plane->planeMeshCollider()) {
            glm::vec2 inward(0.0f);
            const float distance = ToEdge(view.car, view.heading, Flat(collider->bounds().min()),
                                          Flat(collider->bounds().max()), inward);
            if (InView(*camera, view.car + view.heading * distance)) {
                view.edgeAhead = distance;
                view.inward = inward;
            }
        }
    }
    return view;
}

const NoviceDriver::View& NoviceDriver::Seen() const {
    // The newest view that is at least the reaction time old; the oldest while none is.
    const double now = Engine::Time::time();
    for (auto it = m_views.rbegin(); it != m_views.rend(); ++it) {
        if (now - it->time >= static_cast<double>(settings.reactionSeconds) - 1e-6) {
            return *it;
        }
    }
    return m_views.front();
}

void NoviceDriver::Hold(float shareOfWidth) {
    if (shareOfWidth == 0.0f) {
        LiftFinger();
        return;
    }
    SteerByDrag(shareOfWidth * static_cast<float>(Engine::Screen::width()));
}

void NoviceDriver::Begin(Phase phase, float seconds) {
    m_phase = phase;
    m_phaseLeft = seconds * Miss();
}

void NoviceDriver::Drive(float deltaTime) {
    m_views.push_back(Look());
    while (m_views.size() > 2 &&
           m_views.back().time - m_views[1].time >= static_cast<double>(settings.reactionSeconds)) {
        m_views.pop_front();
    }
    const View& seen = Seen();
    const float turnedNow = Bearing(m_lastHeading, seen.heading);
    m_lastHeading = seen.heading;
    m_phaseLeft -= deltaTime;

    // The nearest police car seen, and the nearest one ahead.
    float nearest = std::numeric_limits<float>::max();
    glm::vec2 cop(0.0f);
    float nearestAhead = std::numeric_limits<float>::max();
    glm::vec2 copAhead(0.0f);
    for (const glm::vec2& police : seen.police) {
        const float distance = glm::distance(police, seen.car);
        if (distance < nearest) {
            nearest = distance;
            cop = police;
        }
        if (distance < nearestAhead && std::abs(Bearing(seen.heading, police - seen.car)) < 60.0f) {
            nearestAhead = distance;
            copAhead = police;
        }
    }
    // A pit whose rim is just ahead, and the pits near the car (a fresh one opens round it).
    const glm::vec3* pitAhead = nullptr;
    size_t pitsNear = 0;
    for (const glm::vec3& pit : seen.pits) {
        const glm::vec2 centre(pit.x, pit.y);
        const float gap = glm::distance(centre, seen.car) - pit.z;
        if (gap < 25.0f) {
            ++pitsNear;
        }
        if (gap < settings.swerveDistance &&
            std::abs(Bearing(seen.heading, centre - seen.car)) < 80.0f) {
            pitAhead = &pit;
        }
    }
    auto awayFrom = [&](glm::vec2 point) {
        return Bearing(seen.heading, point - seen.car) >= 0.0f ? -1.0f : 1.0f;
    };
    auto swerve = [&](glm::vec2 from) {
        m_drag = awayFrom(from) * settings.swerveDrag * Miss();
        Begin(Phase::Swerve, settings.swerveSeconds);
    };

    if (m_phase != Phase::TurnBack && seen.edgeAhead < settings.edgeDistance) {
        // Turn back toward the plane, the shorter way round.
        m_drag = (Bearing(seen.heading, seen.inward) >= 0.0f ? 1.0f : -1.0f) * settings.swerveDrag *
                 Miss();
        m_phase = Phase::TurnBack;
    }
    switch (m_phase) {
    case Phase::TurnBack:
        if (std::abs(Bearing(seen.heading, seen.inward)) < 50.0f ||
            seen.edgeAhead >= settings.edgeDistance * 1.5f) {
            m_phase = Phase::Cruise;
            m_drag = 0.0f;
        }
        break;
    case Phase::Cruise:
        m_drag = 0.0f;
        if (nearestAhead < settings.swerveDistance) {
            swerve(copAhead);
        } else if (pitAhead != nullptr) {
            swerve({pitAhead->x, pitAhead->y});
        } else if (nearest < settings.loopDistance) {
            // Round the police car, turning toward its side.
            m_drag = (Bearing(seen.heading, cop - seen.car) >= 0.0f ? 1.0f : -1.0f) *
                     settings.loopDrag * Miss();
            m_turned = 0.0f;
            m_turnAim = settings.loopTurn * Miss();
            m_pitsAtLoop = pitsNear;
            m_phase = Phase::Loop;
        }
        break;
    case Phase::Loop:
        m_turned += std::abs(turnedNow);
        if (pitsNear > m_pitsAtLoop || m_turned >= m_turnAim) {
            // The pit opened (or the circle went on too long): let go, straight out.
            m_drag = 0.0f;
            Begin(Phase::Straight, settings.straightSeconds);
        } else if (nearestAhead < settings.swerveDistance * 0.5f) {
            swerve(copAhead);
        }
        break;
    case Phase::Straight:
    case Phase::Swerve:
        if (m_phaseLeft <= 0.0f) {
            m_phase = Phase::Cruise;
            m_drag = 0.0f;
        }
        break;
    }
    Hold(m_drag);
}

} // namespace App
