#pragma once
// Recorded or hand-written touches played back through the touch rule, for tests, replays and
// headless runs. One event per line:
//
//   <seconds> <phase> <finger> <x> <y>
//
// seconds: unscaled time since start (>= 0); phase: began, moved, stationary, ended or cancelled;
// finger: id >= 0; x, y: screen pixels, origin at the lower left. Blank lines and lines starting
// with # are skipped. A finger stays stationary between its lines, so a "stationary" line only
// documents that it is still down where it was. Lines may come in any time order (one finger's
// lines after another's); events at the same time keep their line order.

#include "platform/input/touch.h"
#include "platform/input/touch_tracker.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

struct TouchScriptEvent {
    double seconds = 0.0;
    TouchPhase phase = TouchPhase::Began;
    int fingerId = 0;
    glm::vec2 position{0.0f, 0.0f};
    int line = 0; // 1-based line of the script, for messages
};

class TouchScript {
public:
    // Reads a script file. An unreadable file is an error in the log and no script.
    static std::optional<TouchScript> Load(const std::string& path);
    // Every bad line is an error in the log naming `sourceName` and the line number, and is
    // skipped; so is a line that does not fit the finger's life (moved before began, began twice).
    static TouchScript Parse(std::string_view text, const std::string& sourceName = "script");

    // Feeds every event not fed yet whose time is <= `seconds`.
    void FeedUntil(double seconds, TouchTracker& tracker);
    // Every event has been fed.
    bool Finished() const { return m_next >= m_events.size(); }

    const std::vector<TouchScriptEvent>& Events() const { return m_events; }

private:
    std::vector<TouchScriptEvent> m_events; // in time order
    std::size_t m_next = 0;
};

} // namespace Engine
