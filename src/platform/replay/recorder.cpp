#include "platform/replay/recorder.h"

#include <utility>

namespace Engine::Replay {

Recorder::Recorder(std::ofstream file, std::unique_ptr<FrameClock> clock)
    : m_file(std::move(file)), m_clock(std::move(clock)) {}

std::unique_ptr<Recorder> Recorder::Open(const std::string& path, const Header& header,
                                         std::unique_ptr<FrameClock> clock, std::string& error) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << FormatHeader(header);
    if (!file) {
        error = "cannot write " + path;
        return nullptr;
    }
    return std::unique_ptr<Recorder>(new Recorder(std::move(file), std::move(clock)));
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
    m_file << FormatFrame({*m_length, input});
    m_length.reset();
    ++m_frames;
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
