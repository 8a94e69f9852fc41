/*
 * Copies the level manager's state into the stats, once at the start and then at the end of each
 * frame. Start fixes the level number before the first Publish, which reads it; the other figures
 * are read afresh every time.
 */
#include "level/level_telemetry.h"

#include "level/level_manager.h"
#include "level/level_state_observer.h"
#include "platform/core/stats.h"
#include "platform/core/time.h"

namespace Brimvale::Core::GamePlay {

const char* LevelTelemetry::OutcomeName(int lastOutcome) {
    switch (lastOutcome) {
    case 0:
        return "win";
    case 1:
        return "wrecked";
    case 2:
        return "busted";
    default:
        return "none";
    }
}

void LevelTelemetry::Start() {
    if (levelManager) {
        // With 4 levels won this is 5 and stays 5, even when a win raises levels_won to 5.
        m_level = levelManager->levels + 1;
    }
    Publish();
    StartRoutine(PublishEveryFrame());
}

Engine::Routine LevelTelemetry::PublishEveryFrame() {
    while (true) {
        co_await Engine::EndOfFrame();
        Publish();
    }
}

void LevelTelemetry::Publish() {
    if (levelManager.IsAbsent()) {
        return;
    }
    const LevelManager& manager = *levelManager;
    Engine::Stats::Set("level", m_level);
    Engine::Stats::Set("levels_won", manager.levels);
    Engine::Stats::SetText("outcome", OutcomeName(manager.lastOutcome()));
    const LevelStateObserver* observer = manager.stateObserver.Raw(); // readable after the end
    Engine::Stats::Set("police_left", observer != nullptr ? observer->countedPolice() : 0);
    double seconds = 0.0;
    // A negative start time means the start click has not come, so the figure stays 0. A start at
    // 3.0 and a decision at 45.5 give 42.5, which then no longer grows.
    if (manager.startTime() >= 0.0) {
        const double until =
            manager.decidedTime() >= 0.0 ? manager.decidedTime() : Engine::Time::time();
        seconds = until - manager.startTime();
    }
    Engine::Stats::Set("level_seconds", seconds);
}

} // namespace Brimvale::Core::GamePlay
