#pragma once
// The level's outcome as play reports it: the player's car blowing up, the zone of death and a
// police car that reaches the player call WinLose on the level manager (LevelManager derives
// from this) without naming it.

#include "platform/core/behaviour.h"

class LevelOutcome : public Engine::Behaviour {
public:
    // The end pictures WinLose shows, by `index`.
    static constexpr int kWonPicture = 0;
    static constexpr int kWreckedPicture = 1; // destroyed or off the plane
    static constexpr int kBustedPicture = 2;  // caught by the police

    // The outcome of a level: the end panel shows picture `index` (or the win pictures when
    // `win`), a win is counted in the settings at once, and the panel's button is armed (once
    // more on every call).
    virtual void WinLose(bool win, int index) = 0;
};
