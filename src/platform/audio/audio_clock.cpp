/*
 * Turns absolute frame times into steps for AudioDevice, storing each time even when no step is
 * sent.
 */
#include "platform/audio/audio_clock.h"

#include "platform/audio/audio_device.h"

namespace Engine {

void AudioClock::ReadInput(double unscaledTime) {
    if (m_started && unscaledTime > m_lastTime) {
        AudioDevice::Advance(unscaledTime - m_lastTime);
    }
    m_started = true;
    m_lastTime = unscaledTime;
}

} // namespace Engine
