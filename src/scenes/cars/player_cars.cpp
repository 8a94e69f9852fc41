/*
 * Turns the player cars of a default LevelValues into captions and settings, once at the first
 * call; later calls return the same list.
 */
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
        // A space goes only before a capital that follows a non-capital, so runs stay together:
        // "GTRacer" becomes "GTRACER".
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
        lineUp.push_back({Caption(look.name), PlayerCarSettings(level, look)});
    }
    return lineUp;
}

} // namespace

const std::vector<PlayerCarModel>& PlayerCarLineUp() {
    static const std::vector<PlayerCarModel> lineUp = MakeLineUp();
    return lineUp;
}

} // namespace Scenes
