#pragma once
// Plays a recording back: a clock that gives the recorded frame lengths, and the input each of
// those frames saw (for InputSource::FromFrames).

#include "platform/replay/frame_clock.h"
#include "platform/replay/replay_file.h"

#include <cstddef>

namespace Engine::Replay {

class Player : public FrameClock {
public:
    explicit Player(Recording recording) : m_recording(std::move(recording)) {}

    double Next() override;
    bool Finished() const override { return m_next >= m_recording.frames.size(); }

    // The input of the frame Next began; null before the first frame.
    const InputFrame* Current() const;
    // What the ad network told the game in that frame; null before the first frame.
    const std::vector<Ads::AdResult>* CurrentAdverts() const;
    const Header& header() const { return m_recording.header; }

private:
    Recording m_recording;
    size_t m_next = 0;
};

} // namespace Engine::Replay
