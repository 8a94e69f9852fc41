#pragma once
// Runs the game with the given flags: window or headless, the frame loop, the exit report.

#include "app/options.h"

namespace Engine {
class System;
}

namespace App {

// The process exit code: 0 when the game ended normally, 1 when it could not start, 2 for a
// bad flag value found only at start (an unknown scene, an unreadable touch script, a folder as
// the settings file, an output file that cannot be written) or at the end (an output write that
// failed after all).
// `probe`, when given, joins the frame last (after the drivers): benchmarks time frames with it.
int Run(const Options& options, Engine::System* probe = nullptr);

} // namespace App
