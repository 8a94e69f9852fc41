#pragma once
// The one audio output of the run, and the clock that moves every sound along.
//
// Every sound's progress is counted on this clock, not read back from the mixer thread, so a
// voice is playing or done at the same frame whether the output is a speaker, SDL's silent
// "dummy" driver (CI has no sound card) or a test's manual clock. Main thread only.

namespace Engine {

enum class AudioOutput {
    None,   // not open: clips do not load and voices stay silent
    Device, // the system's sound output
    Silent, // SDL's dummy driver: everything mixes and keeps time, nothing is heard
};

class AudioDevice {
public:
    enum class Mode {
        Auto,   // the system's output, or silent output when there is none
        Silent, // silent output straight away: tests and headless runs
    };

    // Mixer channels: effects that can sound at once. Past this the oldest one-shot gives way.
    static constexpr int kChannelCount = 32;

    // Opens the output for the run; opening again while open changes nothing and returns true.
    // Logs one line that says which output is in use. False (with an error logged) only when
    // not even silent output can be opened.
    static bool Open(Mode mode = Mode::Auto);
    // Stops every sound and closes the output. Clips loaded before no longer play.
    static void Close();

    static bool IsOpen();
    static AudioOutput Output();

    // Moves every unpaused sound on by `seconds` of unscaled time: one-shots end once they have
    // run their clip's length, loops wrap around. Non-positive or non-finite steps do nothing.
    static void Advance(double seconds);

    // Sounds in flight across all voices (main plays, one-shots and the music stream).
    static int PlayCount();

    // Seconds of sound the mixer has handed to the output since it was opened: where in what is
    // heard (or, with SDL's disk driver, in the written file) a sound started now begins, give or
    // take one buffer. Counted on the mixer's thread, readable from any.
    static double OutputSeconds();
};

} // namespace Engine
