// The expert's look ahead on small made-up levels: a loop closes round a police car and not
// round one outside it, the drag ends when the loop closes, expired trail closes nothing, and
// among all plans it picks one that is not caught, not in a pit, not over the edge.

#include "app/autoplay_plan.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace {

using App::ChoosePlan;
using App::Handling;
using App::Plan;
using App::PlanCop;
using App::PlanOutcome;
using App::PlanWorld;
using App::Simulate;

constexpr float kHorizon = 8.0f;

// The car at the plane's middle, heading +z at the speed of a held middle drag, a fresh trail.
PlanWorld OpenPlane() {
    PlanWorld world;
    world.now = 20.0;
    world.car = {0.0f, 0.0f};
    world.heading = {0.0f, 1.0f};
    world.speed = 11.0f;
    world.low = {-200.0f, -200.0f};
    world.high = {200.0f, 200.0f};
    world.trail.push_back({world.car, world.now});
    return world;
}

// A police car that stands still: the planner's model of it is exact.
PlanCop StandingCop(glm::vec2 at) {
    return {at, {0.0f, 1.0f}, 0.0f};
}

Handling StandingPolice() {
    Handling handling;
    handling.copSpeed = 0.0f;
    handling.copAccel = 0.0f;
    return handling;
}

// Level 3 turns right on a circle of speed / yaw rate metres (about 12 m); from 11 m/s the car
// speeds up on the way round, so the circle opens into a spiral that crosses its start at an
// angle.
glm::vec2 CircleCentre(const Handling& handling) {
    return {handling.speed[3] / handling.yawRate[3], 0.0f};
}

TEST(AutoplayPlanTest, AHeldDragClosesALoopRoundThePoliceInsideIt) {
    const Handling handling = StandingPolice();
    struct Case {
        const char* what;
        glm::vec2 cop;
        int swallowed;
    };
    const Case cases[] = {
        {"at the circle's middle", CircleCentre(handling), 1},
        {"40 m away on the other side", {-40.0f, 0.0f}, 0},
    };
    for (const Case& c : cases) {
        PlanWorld world = OpenPlane();
        world.police.push_back(StandingCop(c.cop));
        // Held far longer than a loop takes: only the closed loop ends the drag.
        const PlanOutcome outcome = Simulate(world, handling, Plan{0.0f, 3, kHorizon}, kHorizon);
        EXPECT_FALSE(outcome.caught) << c.what;
        EXPECT_FALSE(outcome.wrecked) << c.what << ": straight out, not into the fresh pit";
        EXPECT_EQ(outcome.swallowed, c.swallowed) << c.what;
        EXPECT_GT(outcome.firstClose, 5.0f) << c.what;
        EXPECT_LT(outcome.firstClose, kHorizon) << c.what;
    }
}

TEST(AutoplayPlanTest, ACircleThatEndsWhereItBeganRunsDownItsRimUnlessItsTrailRunsInside) {
    // Level 4 at its own steady speed: a true circle, back on its own line at the close.
    const Handling handling = StandingPolice();
    struct Case {
        float inside; // m the trail runs inside the turn, at most
        bool wrecked;
    };
    for (const Case c : {Case{0.0f, true}, Case{2.0f, false}}) {
        PlanWorld world = OpenPlane();
        world.speed = handling.speed[4];
        world.trailOffsetPerTurn = 3.0f;
        world.trailOffsetMax = c.inside;
        const PlanOutcome outcome = Simulate(world, handling, Plan{0.0f, 4, kHorizon}, kHorizon);
        EXPECT_GT(outcome.firstClose, 0.0f) << c.inside;
        EXPECT_EQ(outcome.wrecked, c.wrecked) << c.inside << " m inside";
    }
}

TEST(AutoplayPlanTest, APlanHoldsItsDragThenAfterAClosedLoopTurnsTheOtherWay) {
    const Handling handling;
    const Plan plan{1.0f, -2, 3.0f, 4, 0.5f};
    struct Case {
        float elapsed, closedAt, steer;
    };
    const Case cases[] = {
        {0.5f, -1.0f, 0.0f},               // still waiting
        {1.5f, -1.0f, -handling.steer[2]}, // holding left
        {4.5f, -1.0f, 0.0f},               // held its time, no loop: straight
        {2.2f, 2.0f, handling.steer[4]},   // the loop closed: the other way, off the rim
        {2.6f, 2.0f, 0.0f},                // then straight
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plan.SteerAt(handling, c.elapsed, c.closedAt), c.steer)
            << c.elapsed << " s in, closed at " << c.closedAt;
    }
}

TEST(AutoplayPlanTest, ATrailOlderThanItsLifeClosesNothing) {
    const Handling handling = StandingPolice();
    PlanWorld world = OpenPlane();
    // An old line across the circle's far side, laid 10 s ago with a 7 s life.
    world.trail.clear();
    for (int i = 0; i <= 30; ++i) {
        world.trail.push_back({{21.0f, -15.0f + static_cast<float>(i)}, world.now - 10.0});
    }
    world.trail.push_back({world.car, world.now});
    const Plan quarterTurn{0.0f, 4, 2.2f};
    EXPECT_LT(Simulate(world, handling, quarterTurn, 3.0f).firstClose, 0.0f);

    for (auto& point : world.trail) {
        point.time = world.now - 1.0; // the same line, fresh: the quarter turn crosses it
    }
    EXPECT_GT(Simulate(world, handling, quarterTurn, 3.0f).firstClose, 0.0f);
}

TEST(AutoplayPlanTest, ThePlanChosenKeepsClearOfPoliceAheadPitsAndTheEdge) {
    const Handling handling;
    struct Case {
        const char* what;
        void (*set)(PlanWorld&);
    };
    const Case cases[] = {
        {"a police car driving at it",
         [](PlanWorld& world) {
             world.police.push_back({{0.0f, 30.0f}, {0.0f, -1.0f}, 10.0f});
         }},
        {"a pit ahead",
         [](PlanWorld& world) {
             world.overPit = [](glm::vec2 at) { return glm::distance(at, {0.0f, 40.0f}) < 12.0f; };
         }},
        {"the plane's edge ahead", [](PlanWorld& world) { world.high.y = 35.0f; }},
    };
    for (const Case& c : cases) {
        PlanWorld world = OpenPlane();
        world.speed = 18.0f;
        c.set(world);
        const PlanOutcome straight = Simulate(world, handling, Plan{}, kHorizon);
        EXPECT_TRUE(straight.caught || straight.wrecked) << c.what << ": the case needs a danger";
        PlanOutcome chosen;
        ChoosePlan(world, handling, nullptr, kHorizon, &chosen);
        EXPECT_FALSE(chosen.caught) << c.what;
        EXPECT_FALSE(chosen.wrecked) << c.what;
    }
}

TEST(AutoplayPlanTest, ThePlanChosenLoopsRoundAPoliceCarWhenItCan) {
    const Handling handling = StandingPolice();
    PlanWorld world = OpenPlane();
    world.police.push_back(StandingCop({-CircleCentre(handling).x, 2.0f}));
    PlanOutcome chosen;
    const Plan plan = ChoosePlan(world, handling, nullptr, kHorizon, &chosen);
    EXPECT_EQ(chosen.swallowed, 1);
    EXPECT_LT(plan.level, 0) << "round to the left, where the police car is";
}

TEST(AutoplayPlanTest, LearningMovesTheTableTowardWhatTheCarDoes) {
    Handling handling;
    const float before = handling.yawRate[3];
    for (int i = 0; i < 500; ++i) {
        handling.Learn(3, 0.5f, 9.0f);
    }
    EXPECT_NEAR(handling.yawRate[3], 0.5f, 0.01f);
    EXPECT_NEAR(handling.speed[3], 9.0f, 0.1f);
    EXPECT_NE(handling.yawRate[3], before);
    handling.Learn(Handling::kLevels, 0.0f, 0.0f); // no such level: nothing changes
    EXPECT_NEAR(handling.yawRate[3], 0.5f, 0.01f);
}

} // namespace
