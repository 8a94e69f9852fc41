#include "scenes/cars/player_cars.h"

#include "scenes/level/level_scene.h"

#include <cctype>

namespace Scenes {

namespace {

// "SportsCar" -> "SPORTS CAR".
std::string Caption(const std::string& name) {
    std::string caption;
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (i > 0 && std::isupper(c) && !std::isupper(static_cast<unsigned char>(name[i - 1]))) {
            caption += ' ';
        }
        caption += static_cast<char>(std::toupper(c));
    }
    return caption;
}

std::vector<PlayerCarModel> MakeLineUp() {
    const LevelValues level;
    std::vector<PlayerCarModel> lineUp;
    for (const PlayerCarLook& look : level.playerCars) {
        // As the level builds each car: its chassis, with this car's look.
        Brimvale::Core::GamePlay::CarSettings settings = level.playerCar;
        settings.playerColor = look.body;
        settings.bodySize = look.bodySize;
        settings.cabinSize = look.cabinSize;
        settings.cabinOffset = look.cabinOffset;
        settings.cabinFrontHeight = look.cabinFrontHeight;
        lineUp.push_back({Caption(look.name), settings});
    }
    return lineUp;
}

} // namespace

const std::vector<PlayerCarModel>& PlayerCarLineUp() {
    static const std::vector<PlayerCarModel> lineUp = MakeLineUp();
    return lineUp;
}

} // namespace Scenes
