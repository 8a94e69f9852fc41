#pragma once
// The level's end as play hears of it: OnLevelEnd is raised once, when the level's observer
// (LevelStateObserver) decides the level is over. The observer derives from this; the car's
// wheel views, the interactor, the trail, the police and the camera follower subscribe through
// GetInstance without naming the observer, which itself finds those cars.

#include "platform/core/behaviour.h"
#include "platform/core/event.h"
#include "platform/core/ref.h"

namespace Brimvale::Core::GamePlay {

class LevelEndSignal : public Engine::Behaviour {
public:
    // The level's observer, made on demand as LevelStateObserver::GetInstance makes it; absent
    // when the program has no observer at all, or once one was destroyed.
    static Engine::Ref<LevelEndSignal> GetInstance();

    // Raised once, when the level ends.
    Engine::Event<> OnLevelEnd;

    // The observer's own GetInstance, installed by the observer's library when linked.
    using Source = Engine::Ref<LevelEndSignal> (*)();
    static bool SetSource(Source source);
};

} // namespace Brimvale::Core::GamePlay
