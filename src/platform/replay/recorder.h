#pragma once
// Records a run as it is played: a clock that passes another clock's frame lengths on and
// writes each with the input the frame saw (InputSource::SetObserver sends it to Observe) and
// what the ad network told the game in it (AdNetwork::RecordResults sends it to ObserveAdvert).

#include "platform/replay/frame_clock.h"
#include "platform/replay/replay_file.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace Engine::Replay {

class Recorder : public FrameClock {
public:
    // Null, with `error` set, when the file cannot be written. Past `maxBytes` no more frames
    // are written: the recording ends there (a whole one, of the run's start).
    static std::unique_ptr<Recorder> Open(const std::string& path, const Header& header,
                                          std::unique_ptr<FrameClock> clock, std::string& error,
                                          std::int64_t maxBytes = -1);

    void Start() override { m_clock->Start(); }
    double Next() override;
    bool Finished() const override { return m_clock->Finished(); }
    bool RealTime() const override { return m_clock->RealTime(); }

    // The input of the frame whose length Next gave last.
    void Observe(const InputFrame& input);
    // A result of the ad network in the frame Observe wrote last, as it arrives.
    void ObserveAdvert(const Ads::AdResult& result);
    // Writes the end line; false when any write failed.
    bool Close();

private:
    Recorder(std::ofstream file, std::unique_ptr<FrameClock> clock, std::int64_t budget);

    std::ofstream m_file;
    std::unique_ptr<FrameClock> m_clock;
    std::optional<double> m_length; // Next gave it, Observe has not written it yet
    std::int64_t m_frames = 0;
    std::int64_t m_budget;       // bytes the frames may still take; negative: no bound
    std::int64_t m_advertsRoom;  // of the budget, kept for the last frame's adverts
    bool m_frameWritten = false; // the frame the adverts' results belong to is in the file
    bool m_closed = false;
};

} // namespace Engine::Replay
