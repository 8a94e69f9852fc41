/*
 * Reads the current runtime's clock for game code and sets its time scale, so a runtime must exist
 * before any call that touches the clock.
 */
#include "platform/core/time.h"

#include "platform/core/runtime.h"

#include <algorithm>

namespace Engine::Time {

namespace {
Runtime::Clock& Clock() {
    return Runtime::Current().clock();
}
} // namespace

float deltaTime() {
    return Runtime::Current().InFixedStep() ? kFixedDeltaTime : Clock().deltaTime;
}
float fixedDeltaTime() {
    return kFixedDeltaTime;
}
float unscaledDeltaTime() {
    return Clock().unscaledDeltaTime;
}
double time() {
    return Clock().time;
}
double unscaledTime() {
    return Clock().unscaledTime;
}
float timeSinceLevelLoad() {
    // Subtracts in double and narrows last, so a long session doesn't coarsen the result.
    return static_cast<float>(Clock().time - Clock().sceneLoadTime);
}
std::int64_t frameCount() {
    return Clock().frameCount;
}
float timeScale() {
    return Clock().timeScale;
}
void SetTimeScale(float scale) {
    Clock().timeScale = std::max(0.0f, scale);
}

} // namespace Engine::Time
