/*
 * Keeps the current frame's touches and key presses, plus the screen size, in static storage that
 * game code reads through static getters. SetFrame swaps both lists at once, so touches and keys
 * stay from the same frame until the next call.
 */
#include "platform/input/input.h"

#include "platform/core/log.h"

#include <algorithm>
#include <string>
#include <utility>

namespace Engine {

std::vector<Touch> Input::s_touches;
std::vector<Key> Input::s_keysDown;
int Screen::s_width = 540;
int Screen::s_height = 960;

int Input::touchCount() {
    return static_cast<int>(s_touches.size());
}

Touch Input::GetTouch(int index) {
    if (index < 0 || index >= touchCount()) {
        Log::Error("Input::GetTouch: no touch at index " + std::to_string(index) + " (" +
                   std::to_string(touchCount()) + " touches this frame)");
        // A caller that skips the range check gets a cancelled touch instead of a read past the
        // list; with 2 touches, index 2 and index -1 both end here.
        return {-1, {0.0f, 0.0f}, TouchPhase::Canceled};
    }
    return s_touches[static_cast<std::size_t>(index)];
}

const std::vector<Touch>& Input::touches() {
    return s_touches;
}

bool Input::GetKeyDown(Key key) {
    return std::find(s_keysDown.begin(), s_keysDown.end(), key) != s_keysDown.end();
}

void Input::SetFrame(std::vector<Touch> touches, std::vector<Key> keysDown) {
    // touches() returns a reference to this vector, so iterators taken before this line must not
    // be used after it.
    s_touches = std::move(touches);
    s_keysDown = std::move(keysDown);
}

int Screen::width() {
    return s_width;
}
int Screen::height() {
    return s_height;
}

void Screen::SetSize(int width, int height) {
    if (width < 1 || height < 1) {
        Log::Error("Screen size " + std::to_string(width) + "x" + std::to_string(height) +
                   " is not a drawable size; keeping " + std::to_string(s_width) + "x" +
                   std::to_string(s_height));
        return;
    }
    s_width = width;
    s_height = height;
}

} // namespace Engine
