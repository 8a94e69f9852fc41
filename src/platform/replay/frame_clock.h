#pragma once
// Where each frame's length comes from: the wall clock, a fixed step, or a recording. The app's
// loop asks once per frame and hands the length to the runtime.

#include <memory>

namespace Engine {

class FrameClock {
public:
    // Seconds since the last call (the first call: since the clock was made).
    static std::unique_ptr<FrameClock> Wall();
    static std::unique_ptr<FrameClock> Fixed(double seconds);

    virtual ~FrameClock() = default;
    // The run starts now: the first frame's length counts from here.
    virtual void Start() {}
    // The next frame's length in seconds.
    virtual double Next() = 0;
    // No frames left (a recording played to its end).
    virtual bool Finished() const { return false; }
    // The lengths follow real time, so the loop paces itself to the display.
    virtual bool RealTime() const { return false; }
};

} // namespace Engine
