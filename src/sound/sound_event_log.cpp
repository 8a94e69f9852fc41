/*
 * Stamps an event name with two clocks and logs it.
 */
#include "sound/sound_event_log.h"

#include "platform/audio/audio_device.h"
#include "platform/core/log.h"
#include "platform/core/time.h"

#include <cstdio>

namespace Brimvale::Sound {

void LogSoundEvent(const char* name) {
    char line[160];
    // An overlong line is cut at 159 characters, losing its times first.
    std::snprintf(line, sizeof line, "Sound event: %s at %.3f s, output %.3f s", name,
                  Engine::Time::time(), Engine::AudioDevice::OutputSeconds());
    Engine::Log::Info(line);
}

} // namespace Brimvale::Sound
