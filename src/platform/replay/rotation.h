#pragma once
// The game keeps its last few runs for a bug report: "last.replay" is the newest, then
// "last-1.replay", "last-2.replay", ... in one folder.

#include <string>

namespace Engine::Replay {

// Shifts the kept recordings in `folder` one place older (the oldest of `keep` goes) and returns
// the path the new one is written to; empty when the folder cannot be made.
std::string RotateRecordings(const std::string& folder, int keep);

} // namespace Engine::Replay
