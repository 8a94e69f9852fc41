#pragma once
// The expert's look ahead: from a snapshot of the level (its car, every police car, the trail's
// points, the pits, the plane's edges) it tries a set of thumb plans for the next seconds on a
// small model of the cars and the trail, and keeps the plan whose future it likes best: loops
// closed round police cars, nobody caught, no pit, no edge. A plan is "wait, then hold one
// drag until the loop closes or the time is up, then straight on", where a closed loop is
// followed by the way out: a moment's drag the other way, off the fresh pit's rim (a loop ends
// where it began, running along its own line, so straight on would follow the rim down), then
// straight.
//
// Pure: the snapshot holds everything it reads, so the same snapshot gives the same plan.

#include <array>
#include <functional>
#include <glm/vec2.hpp>
#include <vector>

namespace App {

struct PlanCop {
    glm::vec2 position{0.0f};
    glm::vec2 heading{0.0f, 1.0f}; // unit
    float speed = 0.0f;            // m/s
};

struct PlanTrailPoint {
    glm::vec2 position{0.0f};
    double time = 0.0; // s since the level was loaded, when it was laid
};

// What the cars do with a held steer; measured on the level and refined while playing.
struct Handling {
    // The steers the planner holds, as shares of full lock, and for each the car's steady turn
    // and speed (from holding each for several seconds on the level).
    static constexpr int kLevels = 6;
    std::array<float, kLevels> steer{0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.85f};
    std::array<float, kLevels> yawRate{0.0f, 0.49f, 0.81f, 0.99f, 1.15f, 1.4f}; // rad/s
    std::array<float, kLevels> speed{19.0f, 17.7f, 14.7f, 12.4f, 11.25f, 7.6f}; // m/s
    float copSpeed = 10.6f; // m/s: the police's top speed
    float copTurn = 1.3f;   // rad/s: the police's quickest turn
    float copAccel = 4.0f;  // m/s2 from a standstill

    // Folds a steady reading of steer level `level` (held a while) into the table.
    void Learn(int level, float yawRate, float speed);
};

struct PlanWorld {
    double now = 0.0; // s since the level was loaded
    glm::vec2 car{0.0f};
    glm::vec2 heading{0.0f, 1.0f}; // unit
    float speed = 0.0f;
    float yawRate = 0.0f; // rad/s, positive to the right
    std::vector<PlanCop> police;
    std::vector<PlanTrailPoint> trail; // oldest first
    double trailLife = 7.0;            // s a trail point lives
    // The trail runs this far to the inside of a turn, per rad/s of turning, up to the most.
    float trailOffsetPerTurn = 0.0f;  // m per rad/s
    float trailOffsetMax = 0.0f;      // m
    float catchRadius = 4.5f;         // m between car centres at which a police car arrests
    float recheck = 0.5f;             // s between the police's re-aims
    float aimAhead = 6.0f;            // m ahead of the car's nose the police aim
    glm::vec2 low{-1e9f}, high{1e9f}; // the plane's extent
    // True where the plane is cut away (the pits already made).
    std::function<bool(glm::vec2)> overPit;
};

struct Plan {
    float wait = 0.0f; // s straight before the drag
    int level = 0;     // steer level held, signed: negative turns left
    float hold = 0.0f; // s the drag is held at most (a closed loop ends it)
    int exitLevel = 0; // steer level held the other way once a loop closed, 0 for straight
    float exitSeconds = 0.0f;

    // The steer, as a share of full lock, `elapsed` s into the plan, when a loop closed at
    // `closedAt` s into it (negative: none yet).
    float SteerAt(const Handling& handling, float elapsed, float closedAt) const;
    bool operator==(const Plan&) const = default;
};

struct PlanOutcome {
    float score = 0.0f;
    bool caught = false;
    bool wrecked = false;     // a pit or the plane's edge
    int swallowed = 0;        // police cars inside the loops it closes
    float firstClose = -1.0f; // s until its first loop closes, -1 for none
    float lastClose = -1.0f;  // ... and its last
};

// The future of `plan` over `horizon` seconds.
PlanOutcome Simulate(const PlanWorld& world, const Handling& handling, const Plan& plan,
                     float horizon);

// The best of the plans tried; `previous` (the plan under way, its clock moved on) is kept
// unless another is clearly better, so the thumb does not twitch between near equals.
Plan ChoosePlan(const PlanWorld& world, const Handling& handling, const Plan* previous,
                float horizon, PlanOutcome* outcome = nullptr);

} // namespace App
