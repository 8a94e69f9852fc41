#pragma once
// --autoplay (the expert): drags one finger sideways to steer, reading the whole scene: it lures
// the nearest police car behind it, turns a full circle round it so the trail closes a loop over
// it, drives out of the loop tangentially, and keeps off its own holes and the plane's edges.
// Its choices come from the game's state alone, so a seeded run repeats.
//
// Publishes "autoplay_loops" (circles begun) for --stats.

#include "app/driver.h"

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace App {

class Autoplay : public Driver {
public:
    explicit Autoplay(Engine::TouchTracker& tracker);

    // How the steering is chosen; public for tests.
    struct Settings {
        float lureDistance = 35.0f; // m: a police car this close starts a circle
        float loopTurn = 310.0f;    // degrees turned in a circle: past 360, so the trail crosses
        // Share of full lock held in a circle: full lock scrubs the car down to 8 m/s, where the
        // police catch it; less keeps it faster on a circle the trail still closes in time.
        float loopSteer = 0.38f;
        float evadeDistance = 12.0f; // m: a police car this close ahead is swerved round
        float closeSeconds = 2.0f;   // s driven straight after the turn, waiting for the crossing
        float exitSeconds = 1.6f;    // s driven straight out of a closed circle
        float edgeMargin = 45.0f;    // m from the plane's edge where it turns back inward
        float holeMargin = 14.0f;    // m kept between the car and a hole's rim
        float fullLockDrag = 0.3f;   // share of the screen width that steers at full lock
    };
    Settings settings;

private:
    enum class Phase { Waiting, Cruise, Loop, Exit };

    void Steer(float steer); // -1 full left .. 1 full right
    void Drive(float deltaTime) override;
    void OnNewAttempt() override { m_phase = Phase::Waiting; }

    Phase m_phase = Phase::Waiting;
    float m_phaseSeconds = 0.0f;
    float m_loopDirection = 1.0f;
    float m_turned = 0.0f; // degrees turned in the current circle
    int m_holesAtLoopStart = 0;
    float m_loopSeconds = 0.0f; // how long the turning part of the circle took
    glm::vec3 m_lastForward{0.0f, 0.0f, 1.0f};
    int m_loops = 0;
};

} // namespace App
