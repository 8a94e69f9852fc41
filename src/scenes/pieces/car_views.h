#pragma once
// The cars' visible wheels as scene pieces: wheel views that follow the physics wheels with a
// smoothed rotation, and a car model in two levels of detail whose drawn level's wheels follow.
// Built on a car from BuildCar (its look under "Model", wheel views named as the physics wheels).

#include "car/car_model.h"

namespace Engine {
class GameObject;
class LODGroup;
} // namespace Engine

namespace Brimvale::Core::GamePlay {
class FourWheelCarViewUpdater;
class FourWheelCarWheelsLODUpdater;
} // namespace Brimvale::Core::GamePlay

namespace Scenes {

struct CarDetailSettings {
    // Share of the screen height from which each level is drawn. Full detail while the car is at
    // least a tenth of the screen tall (within about 35 m of the game's camera); the plain model
    // down to 1.5 % (about 230 m, past the far edge of the plane seen from its middle); nothing
    // below, where a car is a few pixels.
    float fullDetailFrom = 0.1f;
    float lowDetailFrom = 0.015f;
    // Sides of the plain model's wheels: six still read as round at that size.
    int lowWheelSegments = 6;
};

// Adds "ModelLow" beside the car's "Model": one body box, one cabin box, four plain wheels
// named as the physics wheels and, when "Model" has a "LightBar", a "LightBarLow" like it, and a
// LODGroup on the car with "Model" as level 0 (its body, the level's first renderer, first) and
// "ModelLow" as level 1. A car without "Model" is an error in the log and gets a group with the
// plain level only.
Engine::LODGroup& AddCarDetailLevels(Engine::GameObject& car,
                                     const Brimvale::Core::GamePlay::CarSettings& carSettings = {},
                                     const CarDetailSettings& settings = {});

// A FourWheelCarViewUpdater on the car moving the four wheel views under "Model".
// `smoothness` is the share of the remaining rotation closed per physics step.
Brimvale::Core::GamePlay::FourWheelCarViewUpdater& AddSmoothWheelViews(Engine::GameObject& car,
                                                                       float smoothness);

// A FourWheelCarWheelsLODUpdater on the car (give it AddCarDetailLevels first), searching for
// the drawn level every `intervalSeconds`.
Brimvale::Core::GamePlay::FourWheelCarWheelsLODUpdater&
AddDetailLevelWheelViews(Engine::GameObject& car, float intervalSeconds);

} // namespace Scenes
