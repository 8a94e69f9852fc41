#include "app/autoplay_plan.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace App {

namespace {

constexpr float kStep = 0.05f;        // s of one model step
constexpr float kTrailSpacing = 2.0f; // m between the model's trail points: coarser than the
                                      // trail's own, which only moves a crossing by a metre
constexpr float kCheckEvery = 0.2f;   // s between the model's pit and edge checks
constexpr float kEdgeMargin = 4.0f;   // m inside the plane's edge that count as over it
constexpr float kLookAhead = 4.0f;    // m ahead of the car that must not be a pit
// The cut lowers the plane's vertices inside the loop, so the slope down reaches about a grid
// cell past the drawn line: a car still this near its fresh pit this long after the cut slides in.
constexpr float kRimMargin = 3.0f;    // m
constexpr float kRimSeconds = 0.4f;   // s
constexpr float kCatchGrowth = 0.15f; // m the catch radius grows per second ahead: the model
                                      // drifts from the cars the further it looks

// `v` turned by the angle whose cosine and sine are given, positive to the right (+x is right
// of +z).
glm::vec2 Turned(glm::vec2 v, float cosine, float sine) {
    return {v.x * cosine + v.y * sine, v.y * cosine - v.x * sine};
}

float Cross(glm::vec2 from, glm::vec2 to) {
    return from.y * to.x - from.x * to.y; // positive when `to` is right of `from`
}

bool SegmentsCross(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d, glm::vec2& crossing) {
    const glm::vec2 r = b - a;
    const glm::vec2 s = d - c;
    const float denominator = r.x * s.y - r.y * s.x;
    if (std::abs(denominator) < 1e-9f) {
        return false;
    }
    const glm::vec2 ca = c - a;
    const float t = (ca.x * s.y - ca.y * s.x) / denominator;
    const float u = (ca.x * r.y - ca.y * r.x) / denominator;
    if (t < 0.0f || t > 1.0f || u < 0.0f || u > 1.0f) {
        return false;
    }
    crossing = a + r * t;
    return true;
}

bool Inside(const std::vector<glm::vec2>& polygon, glm::vec2 point) {
    bool inside = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const glm::vec2 a = polygon[i];
        const glm::vec2 b = polygon[j];
        if ((a.y > point.y) != (b.y > point.y) &&
            point.x < (b.x - a.x) * (point.y - a.y) / (b.y - a.y) + a.x) {
            inside = !inside;
        }
    }
    return inside;
}

float DistanceToOutline(const std::vector<glm::vec2>& polygon, glm::vec2 point) {
    float nearest = 1e9f;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const glm::vec2 edge = polygon[i] - polygon[j];
        const float along =
            glm::dot(point - polygon[j], edge) / std::max(glm::dot(edge, edge), 1e-6f);
        nearest = std::min(nearest,
                           glm::distance(point, polygon[j] + edge * std::clamp(along, 0.0f, 1.0f)));
    }
    return nearest;
}

struct ModelCop {
    glm::vec2 position;
    glm::vec2 heading;
    float speed;
    glm::vec2 aim;
    bool alive = true;
};

} // namespace

void Handling::Learn(int level, float measuredYawRate, float measuredSpeed) {
    if (level < 0 || level >= kLevels) {
        return;
    }
    constexpr float kWeight = 0.02f; // per reading; readings come every frame of a held drag
    yawRate[static_cast<std::size_t>(level)] +=
        kWeight * (measuredYawRate - yawRate[static_cast<std::size_t>(level)]);
    speed[static_cast<std::size_t>(level)] +=
        kWeight * (measuredSpeed - speed[static_cast<std::size_t>(level)]);
}

float Plan::SteerAt(const Handling& handling, float elapsed, float closedAt) const {
    const auto share = [&handling](int index) {
        return handling
            .steer[static_cast<std::size_t>(std::clamp(index, 0, Handling::kLevels - 1))];
    };
    if (closedAt >= 0.0f) {
        if (elapsed - closedAt >= exitSeconds || exitLevel == 0) {
            return 0.0f;
        }
        return level > 0 ? -share(exitLevel) : share(exitLevel);
    }
    if (elapsed < wait || elapsed >= wait + hold || level == 0) {
        return 0.0f;
    }
    return level > 0 ? share(level) : -share(-level);
}

PlanOutcome Simulate(const PlanWorld& world, const Handling& handling, const Plan& plan,
                     float horizon) {
    PlanOutcome outcome;
    glm::vec2 car = world.car;
    glm::vec2 heading = world.heading;
    float speed = world.speed;
    float yawRate = world.yawRate;

    // The trail, thinned to the model's spacing (the newest point always kept).
    std::vector<PlanTrailPoint> trail;
    for (std::size_t i = 0; i < world.trail.size(); ++i) {
        if (trail.empty() || i + 1 == world.trail.size() ||
            glm::distance(trail.back().position, world.trail[i].position) >= kTrailSpacing) {
            trail.push_back(world.trail[i]);
        }
    }
    std::size_t firstAlive = 0;

    std::vector<ModelCop> cops;
    for (const PlanCop& cop : world.police) {
        cops.push_back({cop.position, cop.heading, cop.speed, cop.heading, true});
    }
    std::vector<std::vector<glm::vec2>> newPits;
    float nearestEver = 1e9f;
    float nextAim = 0.0f;
    float nextCheck = 0.0f;
    const bool anyPit = static_cast<bool>(world.overPit);
    const float copTurnCos = std::cos(handling.copTurn * kStep);
    const float copTurnSin = std::sin(handling.copTurn * kStep);

    float lastSteer = 0.0f;
    int index = 0;
    for (float t = 0.0f; t < horizon; t += kStep) {
        // The player's car: its speed and turn ease toward the held steer's steady values.
        const float steer = plan.SteerAt(handling, t, outcome.lastClose);
        if (steer != lastSteer) { // a plan holds a steer for many steps
            lastSteer = steer;
            index = 0;
            for (int i = 1; i < Handling::kLevels; ++i) {
                if (std::abs(std::abs(steer) - handling.steer[static_cast<std::size_t>(i)]) <
                    std::abs(std::abs(steer) - handling.steer[static_cast<std::size_t>(index)])) {
                    index = i;
                }
            }
        }
        const float steadySpeed = handling.speed[static_cast<std::size_t>(index)];
        const float steadyYaw = handling.yawRate[static_cast<std::size_t>(index)];
        if (speed < steadySpeed) {
            speed += std::min(7.0f, (steadySpeed - speed) * 1.5f) * kStep;
        } else {
            speed += (steadySpeed - speed) * kStep / 0.8f;
        }
        const float curvature = steadyYaw / std::max(steadySpeed, 1.0f);
        float wantedYaw = std::min(curvature * speed, steadyYaw * 1.15f);
        wantedYaw = steer < 0.0f ? -wantedYaw : wantedYaw;
        yawRate += (wantedYaw - yawRate) * kStep / 0.25f;
        // Small turns per step: one step of the rotation, renormalised, is close enough.
        heading = glm::normalize(heading + glm::vec2(heading.y, -heading.x) * yawRate * kStep);
        car += heading * speed * kStep;
        const double time = world.now + static_cast<double>(t);

        // The trail: a point per spacing, the oldest expiring, and the loop test. It runs on
        // the inside of a turn.
        const float inside = std::clamp(yawRate * world.trailOffsetPerTurn, -world.trailOffsetMax,
                                        world.trailOffsetMax);
        const glm::vec2 trailAt = car + glm::vec2(heading.y, -heading.x) * inside;
        if (!trail.empty() && glm::distance(trail.back().position, trailAt) > kTrailSpacing) {
            trail.push_back({trailAt, time});
            const std::size_t n = trail.size();
            if (n - firstAlive >= 4) {
                const glm::vec2 a = trail[n - 2].position;
                const glm::vec2 b = trail[n - 1].position;
                for (std::size_t k = firstAlive; k + 3 < n; ++k) {
                    glm::vec2 crossing;
                    if (!SegmentsCross(a, b, trail[k].position, trail[k + 1].position, crossing)) {
                        continue;
                    }
                    std::vector<glm::vec2> polygon;
                    for (std::size_t i = k; i < n; ++i) {
                        polygon.push_back(trail[i].position);
                    }
                    polygon.push_back(crossing);
                    for (ModelCop& cop : cops) {
                        if (cop.alive && Inside(polygon, cop.position)) {
                            cop.alive = false;
                            ++outcome.swallowed;
                        }
                    }
                    if (outcome.firstClose < 0.0f) {
                        outcome.firstClose = t;
                    }
                    outcome.lastClose = t;
                    newPits.push_back(std::move(polygon));
                    trail.assign(1, {trailAt, time});
                    firstAlive = 0;
                    break;
                }
            }
        }
        while (firstAlive < trail.size() && time - trail[firstAlive].time > world.trailLife) {
            ++firstAlive;
        }
        if (firstAlive >= trail.size()) {
            trail.clear(); // an empty trail never lays a point again
            firstAlive = 0;
        }

        // The police: each re-aims at a point ahead of the car, turns toward it as fast as
        // it can, and speeds up to its top speed.
        const bool aimNow = t >= nextAim;
        if (aimNow) {
            nextAim += world.recheck;
        }
        const glm::vec2 aimPoint = car + heading * world.aimAhead;
        for (ModelCop& cop : cops) {
            if (!cop.alive) {
                continue;
            }
            if (aimNow) {
                cop.aim = aimPoint - cop.position;
            }
            const float aimLength = glm::length(cop.aim);
            if (aimLength > 1e-3f) {
                const glm::vec2 aim = cop.aim / aimLength;
                if (glm::dot(aim, cop.heading) >= copTurnCos) {
                    cop.heading = aim;
                } else {
                    cop.heading =
                        Turned(cop.heading, copTurnCos,
                               Cross(cop.heading, aim) >= 0.0f ? copTurnSin : -copTurnSin);
                }
            }
            cop.speed = std::min(handling.copSpeed, cop.speed + handling.copAccel * kStep);
            cop.position += cop.heading * cop.speed * kStep;
            const float distance = glm::distance(cop.position, car);
            nearestEver = std::min(nearestEver, distance);
            if (distance < world.catchRadius + kCatchGrowth * t) {
                outcome.caught = true;
                outcome.score = -10000.0f + 200.0f * t;
                return outcome;
            }
        }

        if (t >= nextCheck) {
            nextCheck += kCheckEvery;
            const glm::vec2 ahead = car + heading * kLookAhead;
            bool wrecked = car.x < world.low.x + kEdgeMargin ||
                           car.x > world.high.x - kEdgeMargin ||
                           car.y < world.low.y + kEdgeMargin || car.y > world.high.y - kEdgeMargin;
            if (anyPit && !wrecked) {
                wrecked = world.overPit(car) || world.overPit(ahead);
                for (ModelCop& cop : cops) {
                    if (cop.alive && world.overPit(cop.position)) {
                        cop.alive = false; // on its way down: no longer a danger
                    }
                }
            }
            for (const auto& pit : newPits) {
                wrecked = wrecked || Inside(pit, car) || Inside(pit, ahead) ||
                          (t > outcome.lastClose + kRimSeconds &&
                           DistanceToOutline(pit, car) < kRimMargin);
            }
            if (wrecked) {
                outcome.wrecked = true;
                outcome.score = -8000.0f + 200.0f * t;
                return outcome;
            }
        }
    }

    // Not caught, not wrecked: loops round police first, then keeping clear of them while
    // staying near enough to lure the next one, and room to the edges.
    float score = 1000.0f * static_cast<float>(outcome.swallowed);
    if (outcome.swallowed > 0) {
        score -= 30.0f * outcome.firstClose;
    }
    score += 5.0f * std::min(nearestEver, 20.0f);
    float nearestAtEnd = 1e9f;
    for (const ModelCop& cop : cops) {
        if (cop.alive) {
            nearestAtEnd = std::min(nearestAtEnd, glm::distance(cop.position, car));
        }
    }
    if (nearestAtEnd < 1e8f) {
        score -= 2.0f * std::abs(nearestAtEnd - 18.0f);
    }
    const float toEdge = std::min(
        {car.x - world.low.x, world.high.x - car.x, car.y - world.low.y, world.high.y - car.y});
    score -= 4.0f * std::max(0.0f, 50.0f - toEdge);
    outcome.score = score;
    return outcome;
}

Plan ChoosePlan(const PlanWorld& world, const Handling& handling, const Plan* previous,
                float horizon, PlanOutcome* outcome) {
    constexpr float kWaits[] = {0.0f, 1.0f, 2.0f};
    constexpr float kHolds[] = {0.5f, 1.2f, 2.5f, 4.0f, 6.0f, 8.0f};
    struct Exit {
        int level;
        float seconds;
    };
    constexpr Exit kExits[] = {{3, 0.8f}, {5, 0.6f}};
    constexpr float kKeepBonus = 20.0f;

    Plan best{};
    PlanOutcome bestOutcome = Simulate(world, handling, best, horizon);
    if (previous != nullptr) {
        PlanOutcome kept = Simulate(world, handling, *previous, horizon);
        kept.score += kKeepBonus;
        if (kept.score > bestOutcome.score) {
            best = *previous;
            bestOutcome = kept;
        }
    }
    for (float wait : kWaits) {
        for (int level = 1; level < Handling::kLevels; ++level) {
            for (int sign : {-1, 1}) {
                for (float hold : kHolds) {
                    Plan plan{wait, sign * level, hold};
                    PlanOutcome result = Simulate(world, handling, plan, horizon);
                    if (result.score > bestOutcome.score) {
                        best = plan;
                        bestOutcome = result;
                    }
                    if (result.firstClose < 0.0f) {
                        continue; // no loop closes: the ways out are all the same
                    }
                    for (const Exit& exit : kExits) {
                        plan.exitLevel = exit.level;
                        plan.exitSeconds = exit.seconds;
                        result = Simulate(world, handling, plan, horizon);
                        if (result.score > bestOutcome.score) {
                            best = plan;
                            bestOutcome = result;
                        }
                    }
                }
            }
        }
    }
    if (outcome != nullptr) {
        *outcome = bestOutcome;
    }
    return best;
}

} // namespace App
