/*
 * Steps through a recording by index: Next reads and advances, so the current frame sits one
 * behind.
 */
#include "platform/replay/player.h"

namespace Engine::Replay {

double Player::Next() {
    if (Finished()) {
        // Past the end, m_next stays put.
        return 0.0;
    }
    return m_recording.frames[m_next++].length;
}

const InputFrame* Player::Current() const {
    return m_next == 0 ? nullptr : &m_recording.frames[m_next - 1].input;
}

const std::vector<Ads::AdResult>* Player::CurrentAdverts() const {
    return m_next == 0 ? nullptr : &m_recording.frames[m_next - 1].adverts;
}

} // namespace Engine::Replay
