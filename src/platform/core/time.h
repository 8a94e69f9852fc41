#pragma once
// The game's clock. The runtime advances it once per frame (manual clock in tests, the real
// clock in the app); game code only reads it, and sets the time scale.

#include <cstdint>

namespace Engine::Time {

inline constexpr float kFixedDeltaTime = 0.02f;  // seconds per physics step
inline constexpr float kMaximumDeltaTime = 0.1f; // a longer frame (a hitch) counts as this much

// Scaled seconds of this frame (capped); inside a physics-step hook, the fixed step.
float deltaTime();
float fixedDeltaTime();
float unscaledDeltaTime();
// Scaled seconds since the process started, and unscaled.
double time();
double unscaledTime();
// Scaled seconds since the active scene was loaded, as the game reads it (32-bit).
float timeSinceLevelLoad();
std::int64_t frameCount();

float timeScale();
void SetTimeScale(float scale); // negative values are taken as 0

} // namespace Engine::Time
