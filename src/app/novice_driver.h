#pragma once
// --autoplay novice: plays as someone new to the game would, for measuring how fair the level
// is. It knows only what the screen shows: its own car, police cars in the camera's view (or
// pointed at by an indicator at the screen's edge), pits and the plane's edge in view. It never
// reads the trail. It sees everything 0.3 s late, and every drag misses its aim by up to 20 % in
// size and in how long it is held. What it does is what the hints teach: "loop around the police"
// (hold a drag to circle when a police car follows it) and "straighten out after you close a
// loop" (let go when it has come almost all the way round, or the pit opens, and drive straight
// on); it swerves from a police car or a pit just ahead and turns back from the edge.
//
// With no police car near it drives toward the nearest one it knows of (an arrow shows the
// way), as a player looking for the chase would. A police car near and ahead it turns away
// from, so that it follows; one following at loop distance it circles round.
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
        // Degrees turned before straightening out: three quarters round and a bit, so the car
        // crosses the line it came in on at an angle and leaves the loop, instead of coming back
        // onto its own line and running along the fresh pit's rim. With the miss the turn is
        // 212 to 318 degrees; aiming at 290 (up to 348) lost 18 of 100 first attempts in the
        // car's own pit, 265 lost 3.
        float loopTurn = 265.0f;
        float straightYaw = 8.0f;   // degrees a second under which the car drives straight
        float straightAfter = 0.7f; // s of it after which a turn counts as a new one
        // m: a police car following this near (and no nearer than loopNearest) is circled
        // round; nearer, it would cut inside the circle and catch the car.
        float loopDistance = 16.0f;
        float loopNearest = 6.0f;
        float behind = 110.0f;        // degrees off the nose past which a police car is behind
        float fleeDistance = 40.0f;   // m: a police car this near and coming at it is turned from
        float fleeAngle = 70.0f;      // degrees off the nose within which one is coming at it
        float fleeDrag = 0.14f;       // share of the width: a firm swipe away
        float fleeTurn = 160.0f;      // degrees turned away at most
        float seekDrag = 0.07f;       // share of the width: a gentle turn toward an arrow
        float seekAngle = 25.0f;      // degrees off the nose the police may be while it drives on
        float straightSeconds = 1.5f; // s driven straight out of a closed circle
        float swerveDistance = 12.0f; // m: a police car or pit this close ahead is swerved from
        float swerveSeconds = 0.6f;
        float swerveDrag = 0.2f;    // share of the width: a hard swipe
        float pitClearance = 15.0f; // m from a pit's rim inside which it does not turn toward it
        float edgeDistance = 40.0f; // m to the edge ahead where it turns back
        // m guessed from an arrow's colour: red under 45 m (and past the 30 m the screen shows
        // round the car), orange under 80 m, yellow beyond.
        float indicatorDistance[3] = {38.0f, 62.0f, 110.0f};
    };
    Settings settings;

    // What the novice can see in one frame: no trail, only what the screen shows.
    struct View {
        double time = 0.0;
        glm::vec2 car{0.0f};
        glm::vec2 heading{0.0f, 1.0f}; // unit, in the plane
        std::vector<glm::vec2> police; // where it thinks each police car it sees is
        std::vector<glm::vec3> pits;   // x, z of the centre and the radius of each pit in view
        float edgeAhead = 1e9f;        // m to the plane's edge straight ahead, when in view
        glm::vec2 inward{0.0f};        // which way is away from that edge
    };

    // What the screen shows now.
    View Look() const;
    // One frame: `now` joins what it has seen, and it acts on what it saw reactionSeconds ago.
    // Returns the drag it holds, as a signed share of the screen width (0: finger up).
    float See(View now, float deltaTime);

private:
    enum class Phase { Cruise, Loop, Flee, Straight, Swerve, TurnBack };

    void Drive(float deltaTime) override;
    void OnNewAttempt() override;

    const View& Seen() const; // the view as it was reactionSeconds ago
    float Miss();             // 1 +- settings.miss
    void Hold(float shareOfWidth);
    void Begin(Phase phase, float seconds);

    std::uint32_t m_seed;
    std::mt19937 m_random;
    std::deque<View> m_views;
    Phase m_phase = Phase::Cruise;
    float m_phaseLeft = 0.0f;   // s until a timed phase ends
    float m_drag = 0.0f;        // share of the width held in the phase, signed
    float m_arc = 0.0f;         // degrees turned one way since it last drove straight, signed
    float m_straightFor = 0.0f; // s it has been driving straight
    float m_turnAim = 0.0f;
    float m_arcAtStart = 0.0f;          // m_arc when a turn away began
    std::vector<glm::vec2> m_pitsKnown; // centres of the pits seen so far
    glm::vec2 m_lastHeading{0.0f, 1.0f};
    bool m_seenAny = false; // m_lastHeading is from a view
};

} // namespace App
