#pragma once
// The desktop's steering keys as a thumb: while left or right (arrow keys, A, D) is held, a
// finger of its own is down where the thumb rests and held a fixed drag to that side, so the
// keys steer through the same touch list as a finger, and the game never reads keys to steer.
// Both sides held cancel out (the drag goes back to where the finger went down).

#include <glm/vec2.hpp>

namespace Engine {

class TouchTracker;

class KeyDrag {
public:
    // Finger id of the keys' thumb: far above the ids real fingers and the mouse take.
    static constexpr int kFinger = 9;
    // Share of the screen width held to a side: the short thumb swipe a player circles with.
    static constexpr float kDragShare = 0.11f;
    // Share of the screen height where the thumb rests: below the start menu's buttons, in the
    // middle, where no button is.
    static constexpr float kRestHeight = 0.18f;

    // Once per frame, before the tracker closes the frame: `left` and `right` are held now.
    void Update(bool left, bool right, glm::vec2 screenSize, TouchTracker& tracker);

private:
    bool m_down = false;
    glm::vec2 m_start{0.0f};
};

} // namespace Engine
