#pragma once
// What every autoplay driver does around the chase, as a player's thumb would, through the touch
// tracker of the input source (never by calling the car): it closes adverts and pop-ups, taps
// start after a while on the start menu, taps the end panel's button for the next attempt, and
// keeps one finger down while it steers. How it steers is the driver's own (Drive).
//
// Publishes for --stats what the first attempt came to: "first_outcome" ("win", "busted",
// "own pit" or "plane edge"; "none" while undecided) and "first_seconds" (game seconds from the
// start tap to the decision).

#include "platform/core/system.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string>

namespace Engine {
class TouchTracker;
}

namespace App {

class Driver : public Engine::System {
public:
    explicit Driver(Engine::TouchTracker& tracker);

    // After the frame's hooks and routines: what the thumb does for the next frame.
    void LateFrame(float deltaTime) final;

    // Ends the run once this many attempts are decided; 0 plays on.
    int quitAfterAttempts = 0;

protected:
    struct Timing {
        float startDelay = 0.6f;    // s on the start menu before the tap
        float restartDelay = 2.0f;  // s the end panel shows before its button is tapped
        float fingerHeight = 0.18f; // share of the screen height where the thumb rests
    };

    // One frame of the chase; the driver steers with Steer/LiftFinger.
    virtual void Drive(float deltaTime) = 0;
    // A new attempt begins (the level scene was loaded again).
    virtual void OnNewAttempt() {}

    // The thumb held `drag` pixels right (negative: left) of where it went down.
    void SteerByDrag(float drag);
    void LiftFinger();
    bool fingerDown() const { return m_fingerDown; }
    int attempt() const { return m_attemptCount; }

    Timing timing;

private:
    void Tap(glm::vec2 point);
    void ReportOutcome(int outcome, double startTime, double decidedTime);

    Engine::TouchTracker& m_tracker;
    bool m_started = false;  // the attempt being played was started
    bool m_ended = false;    // ... and is decided
    long long m_attempt = 0; // load number of the scene of the attempt being played
    int m_attemptCount = 0;  // attempts started
    int m_attemptsDecided = 0;
    float m_phaseSeconds = 0.0f;
    bool m_fingerDown = false;
    int m_tapFrames = 0; // frames left until a tap's finger lifts
    glm::vec2 m_tapPoint{0.0f};
    glm::vec2 m_fingerStart{0.0f};
    glm::vec3 m_lastCarPosition{0.0f}; // where the player's car was last seen, for the cause
    bool m_carSeen = false;
};

} // namespace App
