#pragma once
// The game's car, made in code: a body with a cabin, four physics wheels named as the wheel
// views expect, a rigid body and a FourWheelCar. Police cars add the trigger that lets them
// arrest the player (and blow up on another police car), and a light bar. Player cars come in
// four shapes on one chassis: the colliders, mass and wheels are the same whatever the shape.
//
// Every tuned value lives in CarSettings with its unit and reason.

#include "platform/core/color.h"

#include <glm/vec3.hpp>
#include <string>

namespace Engine {
class GameObject;
}

namespace Brimvale::Core::GamePlay {

class FourWheelCar;

// What a player's car looks like; its physics is the same for all four.
enum class CarShape {
    Hatchback, // short and tall, the cabin running to a flat back
    SportsCar, // low and wide, a flat cabin and a rear spoiler
    Pickup,    // a cab up front and an open bed behind it
    Taxi,      // a three-box saloon with a lit sign on the roof
};

struct CarSettings {
    // --- Body (the colliders: every player car and police car has the same) ---
    float mass = 1200.0f; // kg: a small hatchback; only ratios with the springs matter
    glm::vec3 bodySize{1.7f, 0.55f, 3.9f}; // m: the lower body, centred on the car's origin
    glm::vec3 cabinSize{1.4f, 0.5f, 2.0f}; // m: sits on the body, a little to the rear
    glm::vec3 cabinOffset{0.0f, 0.525f, -0.2f};
    // Low and slightly forward: the front tyres carry a bit more, the car leans in a turn but
    // the tyres' push comes in at this height (forceAppPoint below), so it cannot roll over.
    glm::vec3 centerOfMass{0.0f, -0.15f, 0.1f};
    // Linear drag sets the cruise speed with the permanent torque: v = F / (m * drag). It also
    // keeps a fall into a hole below 9.81 / 0.3 = 33 m/s.
    float drag = 0.3f;
    float angularDrag = 1.5f; // 1/s: damps a spin after a knock

    // --- Wheels ---
    float wheelRadius = 0.34f;        // m
    float trackHalfWidth = 0.78f;     // m: wheels just inside the body's sides
    float wheelBaseHalf = 1.3f;       // m: 2.6 m wheelbase
    float mountHeight = -0.1f;        // m below the origin: top of the suspension travel
    float suspensionDistance = 0.25f; // m of travel
    // N/m: a quarter of the car (294 kg) compresses the spring 0.1 m, 40 % of the travel, so
    // bumps have room both ways.
    float spring = 29400.0f;
    float damper = 3600.0f; // N*s/m: 0.6 of critical for a quarter car, settles in one bounce
    // Arcade grip: 2.2 g of cornering, so full lock at cruise speed turns a circle under 25 m
    // across once the scrub of the front tyres has taken speed off.
    float tyreGrip = 2.2f;
    // m above the contact: the ground's push acts at the centre of mass height, no rolling
    // moment (see centerOfMass).
    float forceAppPoint = 0.44f;

    // --- FourWheelCar ---
    // N*m per front wheel: 2 * 1250 / 0.34 = 7350 N of drive against drag 0.3 and rolling
    // resistance holds the car at about 20 m/s.
    float permanentTorque = 1250.0f;
    float minSteerAngle = -30.0f; // degrees: full lock to the left
    float maxSteerAngle = 30.0f;  // degrees: full lock to the right
    // s of the start burst: the front tyres at their grip take the car to about 16 m/s.
    float startBurstSeconds = 1.5f;

    // --- Police only ---
    float sensorMargin = 0.3f; // m added around the body: the trigger that touches other cars
    float lightBarFlashSeconds = 0.25f; // red and blue swap this often: urgent, not strobing

    // --- Look (low-poly boxes and wedges) ---
    CarShape shape = CarShape::Hatchback; // player cars only; police cars have their own
    Engine::Color playerColor{0.86f, 0.12f, 0.1f, 1.0f}; // a strong red that reads on sand
    Engine::Color policeBodyColor{0.95f, 0.95f, 0.97f, 1.0f};
    Engine::Color policeCabinColor{0.08f, 0.08f, 0.1f, 1.0f}; // white and black, as police cars
    Engine::Color glassColor{0.16f, 0.2f, 0.27f, 1.0f};
    Engine::Color tyreColor{0.1f, 0.1f, 0.1f, 1.0f};
    Engine::Color trimColor{0.1f, 0.1f, 0.12f, 1.0f};     // spoiler, bed floor, taxi stripes
    Engine::Color taxiSignColor{1.0f, 0.97f, 0.8f, 1.0f}; // unlit: the sign glows as if lit
    float tyreWidth = 0.26f;                              // m
    float cabinFrontHeight = 0.3f; // m: the police cabin's roof slopes down to the windscreen
    // The police light bar's two halves, each (m) wide, high and deep. Big enough to show as two
    // coloured blocks of a few pixels from 40 m off, where the plain model is drawn.
    glm::vec3 lightSize{0.62f, 0.16f, 0.36f};
};

enum class CarLivery { Player, Police };

// The wheels' object names, which are also the physics wheels' names, in the order of
// FourWheelCar::Wheels(). One word each, so the level-of-detail updater's first-word match works.
inline constexpr const char* kWheelNames[4] = {"WheelFrontLeft", "WheelFrontRight",
                                               "WheelRearRight", "WheelRearLeft"};

// Builds the car at `position`, facing +z. Its look sits under a child "Model": the body first
// (the model's first renderer), the cabin and the shape's other parts, four wheel views named as
// the physics wheels, at their resting pose, for the wheel view updaters to move, and on a police
// car its "LightBar". Player cars are tagged "PlayerMain", police cars "Cop". Configured values
// are set as an editor would; validation runs with the scene build.
Engine::GameObject& BuildCar(const std::string& name, CarLivery livery, const glm::vec3& position,
                             const CarSettings& settings = {});

// A police light bar under `model` at `at` (its local position): a red half on the left and a
// blue one on the right, unlit, flashing in turn every settings.lightBarFlashSeconds. Every bar
// starts red and counts the same scaled time, so the bars of one car's levels of detail flash
// together.
Engine::GameObject& BuildLightBar(Engine::GameObject& model, const std::string& name,
                                  const glm::vec3& at, const CarSettings& settings);

} // namespace Brimvale::Core::GamePlay
