/*
 * Gives each trackable object a life record of its own, marks it when the object dies and counts
 * the living objects.
 */
#include "platform/core/ref.h"

#include "platform/core/log.h"

#include <atomic>
#include <cstdlib>

namespace Engine {

namespace {
std::atomic<std::int64_t> s_liveTrackables{0};
}

void ReportEmptyAccess() {
    Log::Error("An empty handle was read; test it for absence first");
    std::abort();
}

void ReportFreedAccess() {
    Log::Error("A handle was read after its target's scene was unloaded");
    std::abort();
}

Trackable::Trackable() : m_life(std::make_shared<Life>()) {
    ++s_liveTrackables;
}

// A copy is a separate object, so it gets a fresh life record and is counted.
Trackable::Trackable(const Trackable&) : Trackable() {}

Trackable& Trackable::operator=(const Trackable&) {
    // Each side keeps its own life record.
    return *this;
}

Trackable::~Trackable() {
    m_life->destroyed = true;
    m_life->freed = true;
    --s_liveTrackables;
}

std::int64_t Trackable::LiveCount() {
    return s_liveTrackables;
}

} // namespace Engine
