#pragma once
// What game code reads about the player's hands each frame: the touch list, keys that went down
// and the screen size. The input source publishes a frame before any behaviour runs; tests
// publish their own.

#include "platform/input/touch.h"

#include <vector>

namespace Engine {

enum class Key {
    Space,
    Escape,
    Back = Escape, // the phone's back button arrives as Escape
};

class Input {
public:
    Input() = delete;

    static int touchCount();
    // The touch at `index` of this frame's list; out of range is an error in the log and a
    // cancelled record with finger id -1.
    static Touch GetTouch(int index);
    static const std::vector<Touch>& touches();
    // The key went down during this frame (held keys do not repeat).
    static bool GetKeyDown(Key key);

    // Replaces the frame: the input source calls it once per frame, tests whenever they like.
    static void SetFrame(std::vector<Touch> touches, std::vector<Key> keysDown = {});

private:
    static std::vector<Touch> s_touches;
    static std::vector<Key> s_keysDown;
};

class Screen {
public:
    Screen() = delete;

    // Pixels of the drawable area; portrait 540x960 until a window or test says otherwise.
    static int width();
    static int height();
    // Sizes below 1 pixel are an error in the log and leave the size as it was.
    static void SetSize(int width, int height);

private:
    static int s_width;
    static int s_height;
};

} // namespace Engine
