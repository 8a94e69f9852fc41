#pragma once
// The level's end-panel pictures: the three end pictures (won, wrecked, busted) and the two
// button pictures (next level, try again), in the order the level manager's lists index them.
// Painted in code by tools/level_pictures, whose files are committed under assets/level/: the
// game reads those once per process, since painting them pixel by pixel would stall the level's
// first frame.

#include "platform/render/scene/texture.h"

#include <string>
#include <vector>

namespace Scenes::LevelPictures {

// 0 won, 1 wrecked, 2 busted; 900 x 560 pixels each.
const std::vector<Engine::TexturePtr>& EndPictures();
// 0 after a win ("NEXT LEVEL"), 1 after a loss ("TRY AGAIN"); 640 x 200 pixels each.
const std::vector<Engine::TexturePtr>& ButtonPictures();

// The same pictures painted now: what the tool writes, and what the game falls back on when a
// file is missing or unreadable (with an error logged).
std::vector<Engine::TexturePtr> PaintEndPictures();
std::vector<Engine::TexturePtr> PaintButtonPictures();

// Their files under the assets folder: "level/end_<index>.png", "level/button_<index>.png".
std::string EndPicturePath(int index);
std::string ButtonPicturePath(int index);

} // namespace Scenes::LevelPictures
