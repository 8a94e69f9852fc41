#pragma once
// --autoplay (the expert): drags one finger sideways to steer, reading the whole scene. Several
// times a second it plays the next seconds forward on a model of the cars and the trail
// (autoplay_plan.h) and holds the drag whose future is best: it keeps the police near but not
// on it, turns a loop when the loop will close round police cars and nobody can catch it on the
// way round, drives straight out of a closed loop, and keeps off pits and the plane's edges. It
// learns how its car turns from its own driving. Its choices come from the game's state alone,
// so a seeded run repeats.
//
// Publishes "autoplay_loops" (loops closed) for --stats.

#include "app/autoplay_plan.h"
#include "app/driver.h"

#include <glm/vec2.hpp>

namespace App {

class Autoplay : public Driver {
public:
    explicit Autoplay(Engine::TouchTracker& tracker);

    struct Settings {
        float replanSeconds = 0.2f; // s between two looks ahead (a closed loop looks at once)
        float horizon = 8.0f;       // s looked ahead: a whole loop and the way out of it
        float fullLockDrag = 0.3f;  // share of the screen width that steers at full lock
        float learnAfter = 1.2f;    // s a drag is held before the car's turn counts as steady
    };
    Settings settings;
    Handling handling;

private:
    void Steer(float steer); // -1 full left .. 1 full right
    void Drive(float deltaTime) override;
    void OnNewAttempt() override;
    PlanWorld Look() const;

    Plan m_plan;
    bool m_planned = false;
    float m_planSeconds = 0.0f; // s since m_plan was chosen
    float m_sinceReplan = 0.0f;
    float m_closedAt = -1.0f;   // s into m_plan when its loop closed; negative: not yet
    float m_heldSeconds = 0.0f; // s the present steer has been held
    float m_heldSteer = 0.0f;
    int m_holes = 0; // pits seen last frame
    glm::vec2 m_lastHeading{0.0f, 1.0f};
    float m_yawRate = 0.0f; // rad/s, positive to the right
    int m_loops = 0;
};

} // namespace App
