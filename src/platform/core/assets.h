#pragma once
// Where the game's bundled files live: $BRIMVALE_ASSETS when set, else the assets folder the
// build was made from.

#include <string>

namespace Engine::Assets {

const std::string& Root();
// Root joined with a relative path such as "sounds/button_click.wav".
std::string Path(const std::string& relative);

} // namespace Engine::Assets
