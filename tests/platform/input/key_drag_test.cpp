// The steering keys reach the game as one finger's drag, frame by frame.

#include "platform/input/key_drag.h"
#include "platform/input/touch_tracker.h"
#include "touch_test_util.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace TouchTest;
using Engine::KeyDrag;
using Engine::Touch;

// A round size, unlike the facade's default, is passed to the keys directly, so these tests need
// neither SDL nor the facade.
constexpr glm::vec2 kScreen{500.0f, 1000.0f};
constexpr int kF = KeyDrag::kFinger;
constexpr float kRestX = 250.0f;
constexpr float kRestY = 1000.0f * KeyDrag::kRestHeight;
constexpr float kDrag = 500.0f * KeyDrag::kDragShare;

// Which sides are held during one frame: a state, not a press or release event.
struct Held {
    bool left;
    bool right;
};

// Starts with fresh keys and a fresh tracker, and returns one list of touches per input frame,
// empty ones included.
std::vector<std::vector<Touch>> Play(const std::vector<Held>& frames) {
    KeyDrag keys;
    Engine::TouchTracker tracker;
    std::vector<std::vector<Touch>> out;
    for (const Held& held : frames) {
        keys.Update(held.left, held.right, kScreen, tracker);
        out.push_back(tracker.EndFrame());
    }
    return out;
}

TEST(KeyDrag, HoldingASideDragsOneFingerThatSide) {
    // The last {} is a frame with both sides up. It shows that nothing follows the Ended record.
    const auto frames = Play({{false, true}, {false, true}, {false, true}, {false, false}, {}});
    const std::vector<std::vector<Touch>> expected = {
        {T(kF, kRestX, kRestY, Began)},
        {T(kF, kRestX + kDrag, kRestY, Moved)},
        {T(kF, kRestX + kDrag, kRestY, Stationary)},
        {T(kF, kRestX, kRestY, Ended)}, // lifted where it went down: no drag left over
        {},
    };
    EXPECT_EQ(frames, expected);
}

TEST(KeyDrag, SwitchingSidesMovesTheSameFingerAndBothSidesCancel) {
    // Holding both sides returns the finger to rest but keeps it down, so the last record is
    // Moved; letting go of both would give Ended.
    const auto frames = Play({{true, false}, {true, false}, {false, true}, {true, true}});
    const std::vector<std::vector<Touch>> expected = {
        {T(kF, kRestX, kRestY, Began)},
        {T(kF, kRestX - kDrag, kRestY, Moved)},
        {T(kF, kRestX + kDrag, kRestY, Moved)}, // no new touch: the observer keeps following it
        {T(kF, kRestX, kRestY, Moved)},
    };
    EXPECT_EQ(frames, expected);
}

} // namespace
