#pragma once
// Everything one frame's input gave the game: what an input source publishes, what a recording
// keeps and what a replay publishes again.

#include "platform/input/input.h"
#include "platform/input/touch.h"

#include <vector>

namespace Engine {

struct InputFrame {
    std::vector<Touch> touches;
    std::vector<Key> keysDown;
    int width = 0; // the screen's size in pixels at the frame
    int height = 0;
    bool quit = false; // the window was asked to close by then
};

} // namespace Engine
