/*
 * Keeps one replaceable function pointer through which GetInstance reaches the observer; while it
 * is null, callers get an empty reference.
 */
#include "level_end/level_end_signal.h"

namespace Brimvale::Core::GamePlay {

namespace {
LevelEndSignal::Source s_source = nullptr;
} // namespace

Engine::Ref<LevelEndSignal> LevelEndSignal::GetInstance() {
    return s_source != nullptr ? s_source() : Engine::Ref<LevelEndSignal>();
}

bool LevelEndSignal::SetSource(Source source) {
    s_source = source;
    return true;
}

} // namespace Brimvale::Core::GamePlay
