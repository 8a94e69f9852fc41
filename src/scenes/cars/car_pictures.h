#pragma once
// Where the picture of player car `index` lies under the assets folder (drawn by
// tools/car_pictures): "cars/car_<index>.png".

#include <string>

namespace Scenes {

inline std::string PicturePath(int index) {
    return "cars/car_" + std::to_string(index) + ".png";
}

} // namespace Scenes
