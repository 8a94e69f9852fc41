// The novice's limits: it acts on what it saw 0.3 s before, its drags and how long it holds
// them miss by up to 20 %, and in the level it knows of a police car out of view only what the
// edge arrow tells (a way and a rough distance), not where it is.

#include "app/novice_driver.h"
#include "fixture/level_fixture.h"
#include "hud/police_indicators.h"
#include "platform/input/touch_tracker.h"
#include "platform/ui/button.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace {

using App::NoviceDriver;

constexpr float kFrame = 0.02f;
constexpr double kReaction = 0.3; // s

// The car at the plane's middle heading +z, police cars at the given offsets (x right, y
// ahead), at `time`.
NoviceDriver::View ViewAt(double time, std::vector<glm::vec2> police = {}) {
    NoviceDriver::View view;
    view.time = time;
    view.police = std::move(police);
    return view;
}

// A runtime for the driver to report to; the views are made up.
class NoviceDriverTest : public Testing::EngineTest {};

TEST_F(NoviceDriverTest, ItActsOnWhatItSawThreeTenthsOfASecondBefore) {
    struct Case {
        const char* what;
        glm::vec2 cop;
    };
    const Case cases[] = {
        {"a police car just ahead: a swerve", {0.0f, 10.0f}},
        {"one following close: a loop round it", {0.0f, -10.0f}},
        {"one far off to the right (an arrow): a turn toward it", {110.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        Engine::TouchTracker tracker;
        NoviceDriver novice(tracker, 7);
        constexpr double kAppears = 1.0;
        double firstDrag = -1.0;
        for (double now = 0.0; now < 2.0 && firstDrag < 0.0; now += kFrame) {
            const bool shown = now >= kAppears - 1e-9;
            const float drag = novice.See(
                ViewAt(now, shown ? std::vector{c.cop} : std::vector<glm::vec2>{}), kFrame);
            if (drag != 0.0f) {
                firstDrag = now;
            }
        }
        EXPECT_GE(firstDrag, kAppears + kReaction - 1e-6) << c.what;
        EXPECT_LE(firstDrag, kAppears + kReaction + 2.5 * kFrame) << c.what;
    }
}

TEST_F(NoviceDriverTest, ItsLoopsMissTheirDragAndTheirTurnByUpToAFifth) {
    // A police car following 10 m behind starts a loop; the car then turns at 60 degrees a
    // second while the drag is held, and the novice lets go when it has seen itself turn its
    // aim.
    constexpr float kTurnRate = 60.0f;
    float dragLow = 1e9f, dragHigh = 0.0f, turnLow = 1e9f, turnHigh = 0.0f;
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        Engine::TouchTracker tracker;
        NoviceDriver novice(tracker, seed);
        const float loopDrag = novice.settings.loopDrag;
        const float loopTurn = novice.settings.loopTurn;
        float heading = 0.0f; // degrees, to the right of +z
        double start = -1.0, release = -1.0;
        for (double now = 0.0; now < 12.0 && release < 0.0; now += kFrame) {
            NoviceDriver::View view = ViewAt(now, {{0.0f, -10.0f}});
            const float radians = glm::radians(heading);
            view.heading = {std::sin(radians), std::cos(radians)};
            // The police car stays 10 m behind whichever way the car faces.
            view.police = {-view.heading * 10.0f};
            const float drag = novice.See(view, kFrame);
            if (drag != 0.0f && start < 0.0) {
                start = now;
                dragLow = std::min(dragLow, std::abs(drag) / loopDrag);
                dragHigh = std::max(dragHigh, std::abs(drag) / loopDrag);
            }
            if (drag == 0.0f && start >= 0.0) {
                release = now;
            }
            heading += drag != 0.0f ? kTurnRate * kFrame : 0.0f;
        }
        ASSERT_GE(release, 0.0) << "seed " << seed << ": never let go";
        // It saw its turn 0.3 s late, so it held on that much longer than its aim.
        const float aimed = kTurnRate * static_cast<float>(release - start - kReaction);
        turnLow = std::min(turnLow, aimed / loopTurn);
        turnHigh = std::max(turnHigh, aimed / loopTurn);
    }
    EXPECT_GE(dragLow, 0.8f);
    EXPECT_LE(dragHigh, 1.2f);
    EXPECT_LT(dragLow, 0.85f) << "misses spread over the whole fifth";
    EXPECT_GT(dragHigh, 1.15f);
    // A frame's turn, as a share of the aim.
    const float step = kTurnRate * kFrame / NoviceDriver::Settings{}.loopTurn;
    EXPECT_GE(turnLow, 0.8f - step);
    EXPECT_LE(turnHigh, 1.2f + 2.0f * step);
    EXPECT_LT(turnLow, 0.85f);
    EXPECT_GT(turnHigh, 1.15f);
}

using NoviceDriverLevelTest = Testing::LevelTest;

TEST_F(NoviceDriverLevelTest, ItSeesPoliceOnScreenWhereTheyAreAndOthersOnlyByTheirArrow) {
    ASSERT_GE(cops.size(), 2u);
    Seconds(1.2);
    manager->StartClick->Click();
    const glm::vec2 onScreen = Place(*cops[0], 0.0f, 15.0f);
    const glm::vec2 outOfView = Place(*cops[1], 50.0f, 0.0f); // orange arrow: 45 to 80 m
    for (std::size_t i = 2; i < cops.size(); ++i) {
        Place(*cops[i], 0.0f, -15.0f, -10.0f); // falling into a pit
    }
    Frames(1);

    Engine::TouchTracker tracker;
    NoviceDriver novice(tracker, 1);
    NoviceDriver::View view = novice.Look();
    ASSERT_EQ(view.police.size(), 2u) << "the falling ones are not seen";
    EXPECT_LT(glm::distance(view.police[0], onScreen), 0.5f) << "on screen: where it is";
    const glm::vec2 guess = view.police[1];
    EXPECT_NEAR(glm::distance(guess, view.car), novice.settings.indicatorDistance[1], 0.5f)
        << "out of view: as far as the arrow's colour says, not as far as it is";
    EXPECT_GT(glm::dot(glm::normalize(guess - view.car), glm::normalize(outOfView - view.car)),
              0.95f)
        << "but the way the arrow points";

    Place(*cops[0], 0.0f, 15.0f, -10.0f);
    Frames(1);
    view = novice.Look();
    EXPECT_EQ(view.police.size(), 1u) << "a police car sinking is out of play";
}

} // namespace
