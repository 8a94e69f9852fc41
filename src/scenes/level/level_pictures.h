#pragma once
// The level's end-panel pictures, drawn in code once per process: the three end pictures (won,
// wrecked, busted) and the two button pictures (next level, try again), in the order the level
// manager's lists index them.

#include "platform/render/scene/texture.h"

#include <vector>

namespace Scenes::LevelPictures {

// 0 won, 1 wrecked, 2 busted; 900 x 560 pixels each.
const std::vector<Engine::TexturePtr>& EndPictures();
// 0 after a win ("NEXT LEVEL"), 1 after a loss ("TRY AGAIN"); 640 x 200 pixels each.
const std::vector<Engine::TexturePtr>& ButtonPictures();

} // namespace Scenes::LevelPictures
