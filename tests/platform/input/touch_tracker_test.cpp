/*
 * Feeds TouchTracker a table of finger events, frame by frame, and compares the complete touch
 * list that EndFrame returns. Events are plain data made by small builder functions, and Apply
 * turns each into the matching tracker call. Frames of one case share a tracker, because a touch's
 * phase depends on what earlier frames left behind.
 */
#include "platform/input/touch_tracker.h"
#include "touch_test_util.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace TouchTest;
using Engine::Touch;
using Engine::TouchTracker;

enum class Kind { Down, Move, Up, Cancel, CancelAll };

// The position defaults to zero because the cancelling kinds carry none, and Apply does not read
// it for them.
struct Event {
    Kind kind;
    int finger;
    float x = 0.0f;
    float y = 0.0f;
};

struct Frame {
    std::vector<Event> events;   // arrive during the frame
    std::vector<Touch> expected; // EndFrame's list
};

// The name is used as the trace message, so a failure tells which rule broke.
struct FoldCase {
    const char* name;
    std::vector<Frame> frames;
};

Event Down(int finger, float x, float y) {
    return {Kind::Down, finger, x, y};
}
Event Move(int finger, float x, float y) {
    return {Kind::Move, finger, x, y};
}
Event Up(int finger, float x, float y) {
    return {Kind::Up, finger, x, y};
}
Event Cancel(int finger) {
    return {Kind::Cancel, finger};
}
// The finger number is a filler; Apply ignores it for this kind.
Event CancelAll() {
    return {Kind::CancelAll, 0};
}

void Apply(TouchTracker& tracker, const Event& event) {
    switch (event.kind) {
    case Kind::Down:
        tracker.Down(event.finger, {event.x, event.y});
        break;
    case Kind::Move:
        tracker.Move(event.finger, {event.x, event.y});
        break;
    case Kind::Up:
        tracker.Up(event.finger, {event.x, event.y});
        break;
    case Kind::Cancel:
        tracker.Cancel(event.finger);
        break;
    case Kind::CancelAll:
        tracker.CancelAll();
        break;
    }
}

TEST(TouchTracker, FoldsEachFramesEventsByTheRule) {
    // A frame gives at most one record per finger, so phases that do not fit move to later frames.
    // Two taps of finger 2 in one frame take four: Began and Ended at (1, 1), then Began and Ended
    // at (9, 9). Movement is judged by the net change since the last frame: (9, 9) to (30, 9) and
    // back is Stationary. CancelAll keeps this rule too: finger 1, down in the same frame, shows
    // Began first and Canceled one frame later.
    const std::vector<FoldCase> cases = {
        {"a tap inside one frame shows began, then ended, then nothing",
         {{{Down(0, 10, 20), Up(0, 15, 25)}, {T(0, 15, 25, Began)}},
          {{}, {T(0, 15, 25, Ended)}},
          {{}, {}}}},
        {"moves of one frame fold into one record at the latest position",
         {{{Down(0, 0, 0)}, {T(0, 0, 0, Began)}},
          {{Move(0, 1, 1), Move(0, 5, 5), Move(0, 9, 9)}, {T(0, 9, 9, Moved)}},
          {{}, {T(0, 9, 9, Stationary)}},
          {{Move(0, 9, 9)}, {T(0, 9, 9, Stationary)}},
          {{Move(0, 30, 9), Move(0, 9, 9)}, {T(0, 9, 9, Stationary)}},
          {{Up(0, 9, 12)}, {T(0, 9, 12, Ended)}},
          {{}, {}}}},
        {"moves in the frame a finger went down still show began",
         {{{Down(4, 0, 0), Move(4, 7, 7)}, {T(4, 7, 7, Began)}}, {{}, {T(4, 7, 7, Stationary)}}}},
        {"fingers keep the order they went down in",
         {{{Down(3, 1, 1), Down(1, 2, 2)}, {T(3, 1, 1, Began), T(1, 2, 2, Began)}},
          {{Move(1, 4, 4), Up(3, 1, 0)}, {T(3, 1, 0, Ended), T(1, 4, 4, Moved)}},
          {{Down(3, 8, 8)}, {T(1, 4, 4, Stationary), T(3, 8, 8, Began)}}}},
        {"a finger id that goes down again is a new touch",
         {{{Down(0, 1, 1)}, {T(0, 1, 1, Began)}},
          {{Up(0, 2, 2)}, {T(0, 2, 2, Ended)}},
          {{Down(0, 50, 50)}, {T(0, 50, 50, Began)}},
          {{}, {T(0, 50, 50, Stationary)}}}},
        {"lift and touch again in one frame: the old end first, the new touch next frame",
         {{{Down(0, 1, 1)}, {T(0, 1, 1, Began)}},
          {{Up(0, 2, 2), Down(0, 60, 60), Move(0, 61, 61)}, {T(0, 2, 2, Ended)}},
          {{}, {T(0, 61, 61, Began)}},
          {{}, {T(0, 61, 61, Stationary)}}}},
        {"two taps of one finger inside one frame come out one after the other",
         {{{Down(2, 1, 1), Up(2, 1, 1), Down(2, 9, 9), Up(2, 9, 9)}, {T(2, 1, 1, Began)}},
          {{}, {T(2, 1, 1, Ended)}},
          {{}, {T(2, 9, 9, Began)}},
          {{}, {T(2, 9, 9, Ended)}},
          {{}, {}}}},
        {"a cancelled touch shows cancelled once where it last was",
         {{{Down(0, 1, 1)}, {T(0, 1, 1, Began)}},
          {{Move(0, 3, 3), Cancel(0)}, {T(0, 3, 3, Canceled)}},
          {{Move(0, 5, 5)}, {}}}},
        {"events of a finger that is not down are ignored",
         {{{Move(5, 1, 1), Up(5, 1, 1), Cancel(5)}, {}}}},
        {"a second down of a finger already down is a move",
         {{{Down(0, 0, 0)}, {T(0, 0, 0, Began)}}, {{Down(0, 3, 3)}, {T(0, 3, 3, Moved)}}}},
        {"cancelling all ends every touch, also one that just began",
         {{{Down(0, 0, 0)}, {T(0, 0, 0, Began)}},
          {{Down(1, 5, 5), CancelAll()}, {T(0, 0, 0, Canceled), T(1, 5, 5, Began)}},
          {{}, {T(1, 5, 5, Canceled)}},
          {{}, {}}}},
    };
    for (const FoldCase& foldCase : cases) {
        SCOPED_TRACE(foldCase.name);
        // A new tracker for each case keeps held fingers and postponed phases from leaking into
        // the next one.
        TouchTracker tracker;
        for (std::size_t frame = 0; frame < foldCase.frames.size(); ++frame) {
            // The order of events within a frame matters: Up then Down of a held finger is a lift
            // and a new touch, whereas Down alone on a held finger counts as a move.
            for (const Event& event : foldCase.frames[frame].events) {
                Apply(tracker, event);
            }
            // EndFrame runs for frames without events as well, since that is where postponed
            // phases come out and ended touches disappear. A mismatch does not stop the case, so
            // later frames are still compared.
            EXPECT_EQ(tracker.EndFrame(), foldCase.frames[frame].expected) << "frame " << frame;
        }
    }
}

} // namespace
