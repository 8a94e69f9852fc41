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
    m_seenAny = false;
    m_pitsKnown.clear();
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
    const double now = m_views.back().time;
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
    Hold(See(Look(), deltaTime));
}

float NoviceDriver::See(View now, float deltaTime) {
    m_views.push_back(std::move(now));
    while (m_views.size() > 2 &&
           m_views.back().time - m_views[1].time >= static_cast<double>(settings.reactionSeconds)) {
        m_views.pop_front();
    }
    const View& seen = Seen();
    const float turnedNow = m_seenAny ? Bearing(m_lastHeading, seen.heading) : 0.0f;
    m_lastHeading = seen.heading;
    m_seenAny = true;
    m_phaseLeft -= deltaTime;
    // How far round the car has come one way since it last drove straight, as a player feels
    // it: a loop's way in is where that began, so this says when to straighten out.
    if (std::abs(turnedNow) < settings.straightYaw * deltaTime) {
        m_straightFor += deltaTime;
        if (m_straightFor >= settings.straightAfter) {
            m_arc = 0.0f;
        }
    } else {
        m_straightFor = 0.0f;
        if ((m_arc > 0.0f) != (turnedNow > 0.0f)) {
            m_arc = 0.0f; // turning the other way now
        }
        m_arc += turnedNow;
    }

    // The nearest police car seen, the nearest one ahead, and the nearest one not behind.
    struct Sighting {
        float distance = std::numeric_limits<float>::max();
        glm::vec2 at{0.0f};
        float bearing = 0.0f;
    };
    Sighting nearest, ahead, notBehind, oncoming;
    for (const glm::vec2& police : seen.police) {
        if (std::any_of(seen.pits.begin(), seen.pits.end(), [&](const glm::vec3& pit) {
                return glm::distance(glm::vec2(pit.x, pit.y), police) < pit.z;
            })) {
            continue; // over a pit: sinking, no danger any more
        }
        const float distance = glm::distance(police, seen.car);
        const float bearing = Bearing(seen.heading, police - seen.car);
        const Sighting cop{distance, police, bearing};
        // Of two about as near (two arrows of one colour), the one nearer the nose: a player
        // keeps to the one it is already heading for.
        if (distance < nearest.distance - 1.0f || (distance <= nearest.distance + 1.0f &&
                                                   std::abs(bearing) < std::abs(nearest.bearing))) {
            nearest = cop;
        }
        if (std::abs(bearing) < 60.0f && distance < ahead.distance) {
            ahead = cop;
        }
        if (std::abs(bearing) <= settings.behind && distance < notBehind.distance) {
            notBehind = cop;
        }
        if (std::abs(bearing) <= settings.fleeAngle && distance < oncoming.distance) {
            oncoming = cop;
        }
    }
    // A pit whose rim is just ahead, and a pit that has just opened beside the car: it closed
    // a loop.
    const glm::vec3* pitAhead = nullptr;
    bool pitOpened = false;
    for (const glm::vec3& pit : seen.pits) {
        const glm::vec2 centre(pit.x, pit.y);
        const float gap = glm::distance(centre, seen.car) - pit.z;
        const bool known = std::any_of(m_pitsKnown.begin(), m_pitsKnown.end(), [&](glm::vec2 p) {
            return glm::distance(p, centre) < 1.0f;
        });
        if (!known) {
            m_pitsKnown.push_back(centre);
            pitOpened = pitOpened || gap < 10.0f;
        }
        if (gap < settings.swerveDistance &&
            std::abs(Bearing(seen.heading, centre - seen.car)) < 80.0f) {
            pitAhead = &pit;
        }
    }
    auto side = [](float bearing) { return bearing >= 0.0f ? 1.0f : -1.0f; };
    // A pit near on that side (1 right, -1 left): no turning into it.
    auto pitOnSide = [&](float turn) {
        return std::any_of(seen.pits.begin(), seen.pits.end(), [&](const glm::vec3& pit) {
            const glm::vec2 centre(pit.x, pit.y);
            const float bearing = Bearing(seen.heading, centre - seen.car);
            return glm::distance(centre, seen.car) - pit.z < settings.pitClearance &&
                   side(bearing) == turn && std::abs(bearing) < 150.0f;
        });
    };

    auto swerve = [&](glm::vec2 from) {
        float away = -side(Bearing(seen.heading, from - seen.car));
        away = pitOnSide(away) ? -away : away;
        m_drag = away * settings.swerveDrag * Miss();
        Begin(Phase::Swerve, settings.swerveSeconds);
    };

    if (pitOpened && m_phase != Phase::TurnBack) {
        // "Straighten out after you close a loop."
        m_drag = 0.0f;
        Begin(Phase::Straight, settings.straightSeconds);
    }
    if (m_phase != Phase::TurnBack && seen.edgeAhead < settings.edgeDistance) {
        // Turn back toward the plane, the shorter way round.
        m_drag = side(Bearing(seen.heading, seen.inward)) * settings.swerveDrag * Miss();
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
    case Phase::Straight:
        // Out of the loop: only what is just ahead makes it turn.
        if (ahead.distance < settings.swerveDistance) {
            swerve(ahead.at);
        } else if (pitAhead != nullptr) {
            swerve({pitAhead->x, pitAhead->y});
        } else if (m_phaseLeft <= 0.0f) {
            m_phase = Phase::Cruise;
            m_drag = 0.0f;
        }
        break;
    case Phase::Cruise:
    case Phase::Flee:
        if (ahead.distance < settings.swerveDistance) {
            swerve(ahead.at);
        } else if (pitAhead != nullptr) {
            swerve({pitAhead->x, pitAhead->y});
        } else if (nearest.distance < settings.loopDistance &&
                   nearest.distance > settings.loopNearest &&
                   std::abs(nearest.bearing) > settings.behind &&
                   notBehind.distance > settings.fleeDistance &&
                   !pitOnSide(m_phase == Phase::Flee ? side(m_drag) : side(nearest.bearing))) {
            // A police car follows and nothing comes the other way: round, keeping on the side
            // it was already turning to.
            const float turning = m_phase == Phase::Flee ? side(m_drag) : side(nearest.bearing);
            m_drag = turning * settings.loopDrag * Miss();
            m_turnAim = settings.loopTurn * Miss();
            m_phase = Phase::Loop;
        } else if (oncoming.distance < settings.fleeDistance &&
                   (m_phase != Phase::Flee || std::abs(m_arc) - m_arcAtStart < m_turnAim)) {
            // Coming at it: turn away, the way it is off the nose, until it is behind (or the
            // car has turned about round and it is still not).
            if (m_phase != Phase::Flee) {
                const float away = pitOnSide(-side(oncoming.bearing)) ? side(oncoming.bearing)
                                                                      : -side(oncoming.bearing);
                m_drag = away * settings.fleeDrag * Miss();
                m_turnAim = settings.fleeTurn * Miss();
                m_arcAtStart = side(m_arc) == away ? std::abs(m_arc) : 0.0f;
                m_phase = Phase::Flee;
            }
        } else if (m_phase == Phase::Flee) {
            m_phase = Phase::Cruise;
            m_drag = 0.0f;
        } else if (nearest.distance < std::numeric_limits<float>::max() &&
                   std::abs(nearest.bearing) > settings.seekAngle) {
            // Toward the nearest police car it knows of, gently, then straight at it.
            if (pitOnSide(side(nearest.bearing))) {
                m_drag = 0.0f;
            } else if (m_drag == 0.0f || side(m_drag) != side(nearest.bearing)) {
                m_drag = side(nearest.bearing) * settings.seekDrag * Miss();
            }
        } else {
            m_drag = 0.0f;
        }
        break;
    case Phase::Loop:
        if (std::abs(m_arc) >= m_turnAim) {
            // Almost round: straighten out, straight on across the way in.
            m_drag = 0.0f;
            Begin(Phase::Straight, settings.straightSeconds);
        } else if (ahead.distance < settings.swerveDistance && std::abs(ahead.bearing) < 45.0f) {
            swerve(ahead.at); // one coming at it head on: give up the loop
        }
        break;
    case Phase::Swerve:
        if (m_phaseLeft <= 0.0f) {
            m_phase = Phase::Cruise;
            m_drag = 0.0f;
        }
        break;
    }
    return m_drag;
}

} // namespace App
