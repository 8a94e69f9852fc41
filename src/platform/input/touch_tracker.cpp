/*
 * Finger events are folded into a list of lives, and EndFrame turns that list into the frame's
 * records. Down appends a life or moves the open one; Move, Up and Cancel edit the open life that
 * Live finds, so several events in one frame collapse into the last position and the end. Phases
 * are decided in EndFrame alone, which also remembers what was shown and drops lives whose end
 * went out. It has to run after the frame's events.
 */
#include "platform/input/touch_tracker.h"

#include <algorithm>

namespace Engine {

const char* PhaseName(TouchPhase phase) {
    switch (phase) {
    case TouchPhase::Began:
        return "began";
    case TouchPhase::Moved:
        return "moved";
    case TouchPhase::Stationary:
        return "stationary";
    case TouchPhase::Ended:
        return "ended";
    case TouchPhase::Canceled:
        return "cancelled";
    }
    return "unknown";
}

std::optional<TouchPhase> ParsePhase(std::string_view word) {
    for (TouchPhase phase : {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Stationary,
                             TouchPhase::Ended, TouchPhase::Canceled}) {
        if (word == PhaseName(phase)) {
            return phase;
        }
    }
    return std::nullopt;
}

// Searches from the newest life, since an ended life may still wait to be shown while a later one
// of the same id is open. The first match decides. The pointer leads into m_lives, so adding a
// life can invalidate it.
TouchTracker::Life* TouchTracker::Live(int fingerId) {
    for (auto it = m_lives.rbegin(); it != m_lives.rend(); ++it) {
        if (it->fingerId == fingerId) {
            return it->end == End::None ? &*it : nullptr;
        }
    }
    return nullptr;
}

void TouchTracker::Down(int fingerId, glm::vec2 position) {
    if (Life* life = Live(fingerId)) {
        life->position = position;
        return;
    }
    m_lives.push_back({fingerId, position, position, false, End::None});
}

void TouchTracker::Move(int fingerId, glm::vec2 position) {
    if (Life* life = Live(fingerId)) {
        life->position = position;
    }
}

void TouchTracker::Up(int fingerId, glm::vec2 position) {
    if (Life* life = Live(fingerId)) {
        life->position = position;
        life->end = End::Ended;
    }
}

void TouchTracker::Cancel(int fingerId) {
    if (Life* life = Live(fingerId)) {
        life->end = End::Canceled;
    }
}

void TouchTracker::CancelAll() {
    for (Life& life : m_lives) {
        if (life.end == End::None) {
            life.end = End::Canceled;
        }
    }
}

std::vector<Touch> TouchTracker::EndFrame() {
    std::vector<Touch> touches;
    std::vector<bool> finished(m_lives.size(), false);
    for (std::size_t i = 0; i < m_lives.size(); ++i) {
        Life& life = m_lives[i];
        // A later touch of the same finger waits until the earlier one has shown its end.
        const bool shown = std::any_of(touches.begin(), touches.end(), [&](const Touch& touch) {
            return touch.fingerId == life.fingerId;
        });
        if (shown) {
            continue;
        }
        TouchPhase phase = TouchPhase::Stationary;
        // Began is tested before the end: a tap that goes down and up within one frame gives Began
        // now, and its stored end gives Ended at a later call.
        if (!life.announced) {
            phase = TouchPhase::Began;
            life.announced = true;
        } else if (life.end != End::None) {
            phase = life.end == End::Ended ? TouchPhase::Ended : TouchPhase::Canceled;
            finished[i] = true;
        } else if (life.position != life.reported) {
            phase = TouchPhase::Moved;
        }
        life.reported = life.position;
        touches.push_back({life.fingerId, life.position, phase});
    }
    // Closes the gaps in place and keeps the order of the rest; kept never passes i, so no unread
    // life is overwritten.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_lives.size(); ++i) {
        if (!finished[i]) {
            m_lives[kept++] = m_lives[i];
        }
    }
    m_lives.resize(kept);
    return touches;
}

} // namespace Engine
