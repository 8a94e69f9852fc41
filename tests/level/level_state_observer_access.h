#pragma once
// Lets tests declare the level's end the way the observer's own checks do, and gives tests of
// the observer's subscribers an observer that only carries the signal.

#include "level/level_state_observer.h"

namespace Brimvale::Core::GamePlay {

class LevelStateObserverTestAccess {
public:
    static void DeclareLevelEnd(LevelStateObserver& observer) { observer.DeclareLevelEnd(); }
    // The car the observer watches as the player's.
    static FourWheelCar* WatchedCar(const LevelStateObserver& observer) {
        return observer.m_playerFourWheelCar.Raw();
    }
};

// Registers as the scene's observer but runs no checks: the scenes of its subscribers' tests
// have no play plane or police, where a real observer would end the level at once.
class SignalOnlyLevelStateObserver : public LevelStateObserver {
protected:
    void OnEnable() override {
        EngineExtensions::ClassicBehaviourSingletone<LevelStateObserver,
                                                     LevelEndSignal>::OnEnable();
    }
};

} // namespace Brimvale::Core::GamePlay
