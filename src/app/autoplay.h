#pragma once
// --autoplay: plays the level with synthetic touches, as a thumb would, through the touch
// tracker of the input source (never by calling the car). It taps start, then keeps one finger
// down and drags it sideways to steer: it lures the nearest police car behind it, turns a full
// circle round it so the trail closes a loop over it, drives out of the loop tangentially, keeps
// off its own holes and the plane's edges, and after the end panel shows taps its button for
// the next attempt. Its choices come from the game's state alone, so a seeded run repeats.
//
// Publishes "autoplay_loops" (circles begun) for --stats.

#include "platform/core/system.h"

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace Engine {
class TouchTracker;
}

namespace App {

class Autoplay : public Engine::System {
public:
    explicit Autoplay(Engine::TouchTracker& tracker);

    // After the frame's hooks and routines: what the thumb does for the next frame.
    void LateFrame(float deltaTime) override;

    // How the steering is chosen; public for tests.
    struct Settings {
        float startDelay = 0.6f;    // s on the start menu before the tap: the framing second
        float restartDelay = 2.0f;  // s the end panel shows before its button is tapped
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
        float fingerHeight = 0.18f;  // share of the screen height where the thumb rests
    };
    Settings settings;

private:
    enum class Phase { Waiting, Cruise, Loop, Exit, Ended };

    void Tap(glm::vec2 point);
    void Steer(float steer); // -1 full left .. 1 full right
    void LiftFinger();
    void Drive(float deltaTime);

    Engine::TouchTracker& m_tracker;
    Phase m_phase = Phase::Waiting;
    long long m_attempt = 0; // load number of the scene of the attempt being played
    float m_phaseSeconds = 0.0f;
    bool m_fingerDown = false;
    int m_tapFrames = 0; // frames left until a tap's finger lifts
    glm::vec2 m_tapPoint{0.0f};
    glm::vec2 m_fingerStart{0.0f};
    float m_loopDirection = 1.0f;
    float m_turned = 0.0f; // degrees turned in the current circle
    int m_holesAtLoopStart = 0;
    float m_loopSeconds = 0.0f; // how long the turning part of the circle took
    glm::vec3 m_lastForward{0.0f, 0.0f, 1.0f};
    int m_loops = 0;
};

} // namespace App
