#pragma once
// The player's cars as the shop shows them: the level's PlayerCars (LevelValues::playerCars on
// the level's chassis), in the same order, so index i is the same car in the shop's grid and in
// the level, and "PlayerCar" stores that index.
//
// The shop shows pictures of these models, drawn by tools/car_pictures into assets/cars/
// (PicturePath); regenerate them whenever the level's cars change.

#include "car/car_model.h"
#include "scenes/cars/car_pictures.h"

#include <string>
#include <vector>

namespace Scenes {

struct PlayerCarModel {
    std::string name; // the shop's caption: the level's name in capitals, words apart
    Brimvale::Core::GamePlay::CarSettings settings;
};

const std::vector<PlayerCarModel>& PlayerCarLineUp();

} // namespace Scenes
