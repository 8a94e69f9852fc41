#pragma once
// One information line per event a sound answers, for listening checks that line the game's
// events up with the samples the output wrote:
//   "Sound event: <name> at <game seconds> s, output <output seconds> s"
// The output seconds count what the mixer had handed out when the event happened.

namespace Brimvale::Sound {

void LogSoundEvent(const char* name);

} // namespace Brimvale::Sound
