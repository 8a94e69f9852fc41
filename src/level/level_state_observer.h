#pragma once
// The one moment at which everything that moves during play stops: the end of the level.

#include "engine_extensions/classic_behaviour_singletone.h"
#include "platform/core/event.h"

namespace Brimvale::Core::GamePlay {

class LevelStateObserver : public EngineExtensions::ClassicBehaviourSingletone<LevelStateObserver> {
public:
    // Raised once, when the level ends. Subscribers: the car interactor, the wheel view
    // updaters, the trail, every police car and the camera follower.
    Engine::Event<> OnLevelEnd;

private:
    friend class LevelStateObserverTestAccess;

    // Raises OnLevelEnd to everyone subscribed at that moment, then removes the observer. Its
    // data stay readable through references held to it.
    void DeclareLevelEnd();
};

} // namespace Brimvale::Core::GamePlay
