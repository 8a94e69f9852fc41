#pragma once
// Lets tests declare the level's end the way the observer's own checks do.

#include "level/level_state_observer.h"

namespace Brimvale::Core::GamePlay {

class LevelStateObserverTestAccess {
public:
    static void DeclareLevelEnd(LevelStateObserver& observer) { observer.DeclareLevelEnd(); }
};

} // namespace Brimvale::Core::GamePlay
