#pragma once
// The engine's shared random generator: one stream for the whole game, seedable for replays.

#include <cstdint>

namespace Engine::Random {

void InitState(std::uint32_t seed);
// An int in [min, maxExclusive); min when the range is empty.
int Range(int min, int maxExclusive);
// A float in [min, max].
float Range(float min, float max);
// A float in [0, 1].
float value();

} // namespace Engine::Random
