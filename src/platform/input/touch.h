#pragma once
// One finger on the screen as game code sees it in one frame.

#include <glm/vec2.hpp>
#include <optional>
#include <string_view>

namespace Engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    // Kept for the finger while it stays down; the platform may give it to a later touch.
    int fingerId = -1;
    // Pixels, origin at the lower left of the screen, y up.
    glm::vec2 position{0.0f, 0.0f};
    TouchPhase phase = TouchPhase::Began;
};

// "began", "moved", "stationary", "ended", "cancelled": the words touch scripts use.
const char* PhaseName(TouchPhase phase);
// The phase of one of those words; none for any other.
std::optional<TouchPhase> ParsePhase(std::string_view word);

} // namespace Engine
