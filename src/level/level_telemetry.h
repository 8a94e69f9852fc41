#pragma once
// The level's figures for --stats, published at the end of every frame from the scene's level
// manager and observer:
//   "level"         - the level number the start menu shows (levels won + 1)
//   "levels_won"    - the count kept under "Level", a win of this level included
//   "outcome"       - "win", "wrecked", "busted" or "none" (the last decision shown)
//   "police_left"   - police cars the observer still counts on the plane
//   "level_seconds" - game seconds from the start click to the first decision (so far, while
//                     undecided; 0 before the start)
// The trail publishes "holes_cut" itself.

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

class LevelManager;

namespace Brimvale::Core::GamePlay {

class LevelTelemetry : public Engine::Behaviour {
public:
    Engine::Ref<LevelManager> levelManager; // configured

    static const char* OutcomeName(int lastOutcome);

    void Start() override;

private:
    // At the end of every frame, after the frame's hooks, routines and decisions.
    Engine::Routine PublishEveryFrame();
    void Publish();

    int m_level = 0; // the number shown at the start, kept: a win raises the manager's count
};

} // namespace Brimvale::Core::GamePlay
