#pragma once
// The level scene "1": the play plane and its cutter, the player's cars (one per shop entry,
// only the chosen one in play, each with its trail), the police, the zone of death under the
// plane, the level state observer, the level manager with its start menu and end panel, the
// camera follower with the camera, the explosion template, a canvas named "Canvas". Every value
// lives in LevelValues with its unit and its reason.
//
// The one level scene is reloaded for every attempt; "Level" numbers them.

#include "car/car_model.h"
#include "hud/first_level_hint.h"
#include "hud/police_indicators.h"
#include "plane/trail_settings.h"
#include "scenes/pieces/play_plane.h"
#include "scenes/pieces/world_edge.h"

#include <array>
#include <glm/vec3.hpp>
#include <string>

namespace Scenes {

inline constexpr const char* kLevelSceneName = "1";
// The explosion template every car leaves when it is blown up.
inline constexpr const char* kExplosionTemplate = "Effects/CarExplosion";

struct PlayerCarLook {
    std::string name;
    Engine::Color body;
    Brimvale::Core::GamePlay::CarShape shape;
};

struct LevelValues {
    LevelValues();

    // --- Plane and trail ---
    // The trail's values decide the plane's grid spacing and the depth of a cut, so the hole's
    // rim, the black hole's pull and the pit agree.
    Brimvale::Core::GamePlay::TrailSettings trail;
    PlaneSettings plane; // extent from the piece's defaults; spacing and depth from the trail
    // Kerb, cliff and water round the plane; the camera clears to its haze.
    WorldEdgeSettings edge;

    // --- Player cars, in the shop's order ---
    // Four shapes on the same chassis (same colliders and handling, so the shop's choice is a
    // look, not an advantage): a red hatchback, a blue sports car, a green pickup, a yellow taxi.
    std::array<PlayerCarLook, 4> playerCars;
    Brimvale::Core::GamePlay::CarSettings playerCar;

    // --- Police ---
    // Two police cars: one alone is easy to shake off and never comes back to a player who
    // drives away; with three, a second and third closed in from other sides while the player
    // circled the first, and most first attempts ended in an arrest. Two still close in from
    // two sides and sometimes meet and blow each other up.
    int policeCount = 2;
    Brimvale::Core::GamePlay::CarSettings policeCar;
    // s between re-aims: a police car steers at where the player was up to this long ago, so a
    // sharp turn shakes it for a moment, and a circling player drags it round inside the circle.
    float policeRecheck = 0.5f;
    // m ahead of the player's nose the police aims: enough to cut corners, not enough to miss a
    // car driving straight at cruise speed (it covers 10 m in one re-check).
    float policeAhead = 6.0f;
    // s after the start click before the police drive (they turn toward the player meanwhile):
    // the player's start burst takes it about 7 m from a police car that spawned beside it, and
    // a new player has a moment to find the police on the screen.
    float policeWaitSeconds = 1.0f;

    // --- Steering (the interactor) ---
    // A drag of a third of the screen's width gives input 1, 45 degrees, past the 30 degree
    // lock: a thumb's short swipe turns fully, and a 1 cm drag (11 % of a phone's width) already
    // turns an 18 m circle.
    float steeringGain = 3.0f;
    float steeringWeakness = 1.0f;

    // --- Zone of death's trigger volume ---
    // Under the whole plane, from 25 m down (past the 20 m a swallowed car visibly falls; it
    // gets there in under 2 s with the black hole's pull on top of gravity) to well below the
    // floor of two overlapping cuts (2 x holesDepth).
    float triggerTop = -25.0f;              // m
    float triggerBottomBelowFloors = 20.0f; // m below the deepest floor
    float triggerMargin = 60.0f;            // m beyond the plane's edges on every side

    // --- Camera ---
    // High behind the car, looking down at 55 degrees with a wide lens, so a new player sees the
    // danger coming: about 62 m of ground across at the car (a portrait screen is narrow, so the
    // width decides the height), every point 30 m from the car on screen whichever way the car
    // faces, and the car in the upper middle (about 64 % up the screen), clear of the steering
    // thumb, with more ground ahead than behind. The car is still about 35 px long on a 960 px
    // screen. The level scene's test projects those points through this camera.
    glm::vec3 cameraOffset{0.0f, 56.0f, -58.0f};
    float cameraPitch = 55.0f;       // degrees
    float cameraFollow = 0.12f;      // share of the gap closed per physics step: smooth, no lag
    float cameraFieldOfView = 70.0f; // degrees, vertical
    glm::vec3 sunAngles{50.0f, -30.0f, 0.0f}; // high and to the side: shapes read

    // --- Over the chase ---
    Hud::IndicatorSettings indicators; // arrows toward police out of view, the police count
    Hud::HintSettings hint;            // the start menu's hint for a new player

    // --- Wheels ---
    float wheelViewSmoothness = 0.7f; // as the Drive sandbox: smooth up to about 37 m/s
    float lodSearchInterval = 0.25f;  // s between searches of a police car's drawn level

    // --- Explosion ---
    // An orange-yellow burst and a grey smoke cloud, gone after 3 s.
    float explosionSeconds = 3.0f;
    int fireParticles = 60;
    int smokeParticles = 30;
};

// Player car `look` as the level builds it: the level's chassis with that shape and paint.
Brimvale::Core::GamePlay::CarSettings PlayerCarSettings(const LevelValues& values,
                                                        const PlayerCarLook& look);

// The scene's builder, for registration with the runtime.
void BuildLevel();
void BuildLevel(const LevelValues& values);
// Starts, on worker threads, what the level's build needs late and can make alone (the play
// plane's collision tree): run before the scene's managers are made, it is done by then.
void PrepareLevel();

} // namespace Scenes
