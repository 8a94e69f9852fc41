#include "platform/replay/recorder.h"

#include <algorithm>
#include <utility>

namespace Engine::Replay {

namespace {
// Kept free of a full file for the adverts' results of the frame last written, so a frame is
// never in the file without them: a few lines, and never most of a small bound.
constexpr std::int64_t kAdvertsRoom = 4096;
constexpr std::int64_t kAdvertsShareOfBound = 8;
} // namespace

Recorder::Recorder(std::ofstream file, std::unique_ptr<FrameClock> clock, std::int64_t budget)
    : m_file(std::move(file)), m_clock(std::move(clock)), m_budget(budget),
      m_advertsRoom(std::min(kAdvertsRoom, budget / kAdvertsShareOfBound)) {}

std::unique_ptr<Recorder> Recorder::Open(const std::string& path, const Header& header,
                                         std::unique_ptr<FrameClock> clock, std::string& error,
                                         std::int64_t maxBytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    const std::string text = FormatHeader(header);
    // Room for the end line, so the bound holds with it.
    const std::int64_t budget =
        maxBytes < 0 ? -1
                     : maxBytes - static_cast<std::int64_t>(text.size() + FormatEnd(0).size() + 20);
    if (maxBytes >= 0 && budget < 0) {
        error = "the settings alone are larger than the recording's bound";
        return nullptr;
    }
    file << text;
    if (!file) {
        error = "cannot write " + path;
        return nullptr;
    }
    return std::unique_ptr<Recorder>(new Recorder(std::move(file), std::move(clock), budget));
}

double Recorder::Next() {
    const double length = m_clock->Next();
    m_length = length;
    return length;
}

void Recorder::Observe(const InputFrame& input) {
    if (!m_length || m_closed) {
        return; // input read outside a frame the clock began
    }
    const std::string text = FormatFrame({*m_length, input, {}});
    m_length.reset();
    m_frameWritten = false;
    if (m_budget >= 0) {
        if (static_cast<std::int64_t>(text.size()) + m_advertsRoom > m_budget) {
            m_budget = 0; // full: the frames so far are the recording
            return;
        }
        m_budget -= static_cast<std::int64_t>(text.size());
    }
    m_file << text;
    m_file.flush(); // a run that crashes keeps what it played
    m_frameWritten = true;
    ++m_frames;
}

void Recorder::ObserveAdvert(const Ads::AdResult& result) {
    if (!m_frameWritten || m_closed) {
        return; // outside a recorded frame
    }
    const std::string text = FormatAdvert(result);
    if (m_budget >= 0) {
        if (static_cast<std::int64_t>(text.size()) > m_budget) {
            m_budget = 0; // the bound holds even past the room kept for them
            return;
        }
        m_budget -= static_cast<std::int64_t>(text.size());
    }
    m_file << text;
    m_file.flush();
}

bool Recorder::Close() {
    if (!m_closed) {
        m_closed = true;
        m_file << FormatEnd(m_frames);
        m_file.flush();
    }
    return static_cast<bool>(m_file);
}

} // namespace Engine::Replay
