#pragma once
// --autoplay novice: plays as someone new to the game would, for measuring how fair the level
// is. It knows only what the screen shows: its own car, police cars in the camera's view (or
// pointed at by an indicator at the screen's edge), pits and the plane's edge in view. It never
// reads the trail. It sees everything 0.3 s late, and every drag misses its aim by up to 20 % in
// size and in how long it is held. What it does is what the hints teach: when a police car comes
// near, hold a drag to circle round it; when the pit opens, let go and drive straight out;
// swerve from a police car or a pit just ahead; turn back from the edge.
//
// Its misses come from a generator of its own, seeded from the run's seed, so the game's shared
// generator (spawn points) draws the same numbers as in any other run of that seed.

#include "app/driver.h"

#include <cstdint>
#include <deque>
#include <random>
#include <vector>

namespace App {

class NoviceDriver : public Driver {
public:
    NoviceDriver(Engine::TouchTracker& tracker, std::uint32_t seed);

    struct Settings {
        float reactionSeconds = 0.3f; // how late everything is seen
        float miss = 0.2f;            // share by which a drag's size and length miss their aim
        // Share of the screen width of the drag held to circle: a short thumb swipe, about 1 cm
        // on a phone, what a new player does when told to steer round.
        float loopDrag = 0.11f;
        float loopTurn = 400.0f;      // degrees held at most before giving up on a circle
        float loopDistance = 40.0f;   // m: a police car this close is circled
        float straightSeconds = 1.5f; // s driven straight out of a closed circle
        float swerveDistance = 12.0f; // m: a police car or pit this close ahead is swerved from
        float swerveSeconds = 0.6f;
        float swerveDrag = 0.2f;    // share of the width: a hard swipe
        float edgeDistance = 40.0f; // m to the edge ahead where it turns back
        float indicatorDistance[3] = {30.0f, 55.0f, 90.0f}; // m guessed from an arrow's nearness
    };
    Settings settings;

    // What the novice can see in one frame.
    struct View {
        double time = 0.0;
        glm::vec2 car{0.0f};
        glm::vec2 heading{0.0f, 1.0f}; // unit, in the plane
        std::vector<glm::vec2> police; // where it thinks each police car it sees is
        std::vector<glm::vec3> pits;   // x, z of the centre and the radius of each pit in view
        float edgeAhead = 1e9f;        // m to the plane's edge straight ahead, when in view
        glm::vec2 inward{0.0f};        // which way is away from that edge
    };

private:
    enum class Phase { Cruise, Loop, Straight, Swerve, TurnBack };

    void Drive(float deltaTime) override;
    void OnNewAttempt() override;

    View Look() const;
    const View& Seen() const; // the view as it was reactionSeconds ago
    float Miss();             // 1 +- settings.miss
    void Hold(float shareOfWidth);
    void Begin(Phase phase, float seconds);

    std::uint32_t m_seed;
    std::mt19937 m_random;
    std::deque<View> m_views;
    Phase m_phase = Phase::Cruise;
    float m_phaseLeft = 0.0f; // s until a timed phase ends
    float m_drag = 0.0f;      // share of the width held in the phase, signed
    float m_turned = 0.0f;    // degrees turned in a circle, as seen
    float m_turnAim = 0.0f;
    size_t m_pitsAtLoop = 0;
    glm::vec2 m_lastHeading{0.0f, 1.0f};
};

} // namespace App
