#pragma once
// Runs the game with the given flags: window or headless, the frame loop, the exit report.

#include "app/options.h"

namespace App {

// The process exit code: 0 when the game ended normally, 1 when it could not start, 2 for a
// bad flag value found only at start (an unknown scene, an unreadable touch script).
int Run(const Options& options);

} // namespace App
