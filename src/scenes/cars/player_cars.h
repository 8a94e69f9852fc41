#pragma once
// The player's cars, in the order the level's PlayerCars and the shop's grid share: index i is
// the same car in both, and "PlayerCar" stores that index. Every car drives the same (mass,
// wheels, torque, grip are the default CarSettings'), so a change of car changes only the look:
// each has its own strong colour and its own proportions, so it reads at a glance.
//
// The shop shows pictures of these models, drawn by tools/car_pictures into assets/cars/
// (PicturePath); regenerate them whenever this list changes.

#include "car/car_model.h"

#include <string>
#include <vector>

namespace Scenes {

struct PlayerCarModel {
    std::string name; // the shop's caption
    Brimvale::Core::GamePlay::CarSettings settings;
};

const std::vector<PlayerCarModel>& PlayerCarLineUp();

// "cars/car_<index>.png" under the assets folder.
std::string PicturePath(int index);

} // namespace Scenes
