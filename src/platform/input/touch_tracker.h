#pragma once
// The one rule that turns raw finger events into the frame's touch list. SDL fingers, the mouse
// and touch scripts all feed it, so game code sees the same records whatever the source:
//
//   - one record per finger down, in the order the fingers went down, at its latest position;
//   - a finger that went down this frame is Began, even if it also lifted: Ended comes next frame;
//   - after that, Moved when its position changed since the last record, else Stationary;
//   - Ended or Canceled is shown once; the frame after, the record is gone;
//   - a finger id that goes down again after lifting is a new touch (Began again). When that
//     happens within one frame, the old touch shows its end first and the new one begins in a
//     later frame, so a frame never holds two records of one finger id.

#include "platform/input/touch.h"

#include <cstdint>
#include <vector>

namespace Engine {

class TouchTracker {
public:
    // A Down of a finger that is already down is taken as a move; Move, Up and Cancel of a finger
    // that is not down are ignored (the platform lost its Down, e.g. before the window had focus).
    void Down(int fingerId, glm::vec2 position);
    void Move(int fingerId, glm::vec2 position);
    void Up(int fingerId, glm::vec2 position);
    void Cancel(int fingerId);
    // Every finger that is down is cancelled (the app went to the background).
    void CancelAll();

    // Closes the frame: the records of this frame, by the rule above.
    std::vector<Touch> EndFrame();

private:
    enum class End { None, Ended, Canceled };

    // One touch from its Down to the frame that shows its end.
    struct Life {
        int fingerId;
        glm::vec2 position;
        glm::vec2 reported; // position of the last record, to tell Moved from Stationary
        bool announced;     // its Began record has been handed out
        End end;
    };

    // The newest touch of the finger that has not ended yet, if any.
    Life* Live(int fingerId);

    std::vector<Life> m_lives; // in the order the touches went down
};

} // namespace Engine
