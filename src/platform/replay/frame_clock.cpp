/*
 * Supplies the two clocks behind the factories: one measures steady time between calls, the other
 * repeats a given step.
 */
#include "platform/replay/frame_clock.h"

#include <chrono>

namespace Engine {

namespace {

class WallClock : public FrameClock {
public:
    void Start() override { m_last = std::chrono::steady_clock::now(); }
    double Next() override {
        const auto now = std::chrono::steady_clock::now();
        // The same reading ends this frame and starts the next, so no time is lost between frames.
        const double seconds = std::chrono::duration<double>(now - m_last).count();
        m_last = now;
        return seconds;
    }
    bool RealTime() const override { return true; }

private:
    std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
};

class FixedClock : public FrameClock {
public:
    explicit FixedClock(double seconds) : m_seconds(seconds) {}
    // Ignores real time, so Start has nothing to reset and the base's no-op serves.
    double Next() override { return m_seconds; }

private:
    double m_seconds;
};

} // namespace

std::unique_ptr<FrameClock> FrameClock::Wall() {
    return std::make_unique<WallClock>();
}

std::unique_ptr<FrameClock> FrameClock::Fixed(double seconds) {
    return std::make_unique<FixedClock>(seconds);
}

} // namespace Engine
