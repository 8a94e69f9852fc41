#include "level/level_state_observer.h"

namespace Brimvale::Core::GamePlay {

void LevelStateObserver::DeclareLevelEnd() {
    OnLevelEnd.Raise();
    Engine::Destroy(*this);
}

} // namespace Brimvale::Core::GamePlay
