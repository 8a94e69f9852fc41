#include "platform/input/key_drag.h"

#include "platform/input/touch_tracker.h"

namespace Engine {

void KeyDrag::Update(bool left, bool right, glm::vec2 screenSize, TouchTracker& tracker) {
    if (!left && !right) {
        if (m_down) {
            tracker.Up(kFinger, m_start);
            m_down = false;
        }
        return;
    }
    if (!m_down) {
        // The touch begins where it rests; the drag shows from the next frame, as a thumb's does.
        m_start = {screenSize.x * 0.5f, screenSize.y * kRestHeight};
        tracker.Down(kFinger, m_start);
        m_down = true;
        return;
    }
    const float side = (right ? 1.0f : 0.0f) - (left ? 1.0f : 0.0f);
    tracker.Move(kFinger, m_start + glm::vec2(side * kDragShare * screenSize.x, 0.0f));
}

} // namespace Engine
