#pragma once
// Moves the audio clock with the frame's unscaled time, so sounds keep time with the game
// clock (the real one in the app, the manual one in tests) and ignore the game's time scale.

#include "platform/core/system.h"

namespace Engine {

class AudioClock : public System {
public:
    // Advances the audio device by the unscaled time since the previous frame. The first frame
    // only sets the starting point; a clock that goes back starts again from there.
    void ReadInput(double unscaledTime) override;

private:
    double m_lastTime = 0.0;
    bool m_started = false;
};

} // namespace Engine
